# Installation: the three shared libraries with the shared platform libraries they link, their
# public headers, the hosts with manual pages made from their --help, a CMake package per
# library (find_package(Trivola), SorvanConverter, PictorView: imported targets
# Trivola::Trivola, SorvanConverter::SorvanConverter, PictorView::PictorView) and a pkg-config
# file per library (trivola, sorvanconverter, pictorview).
#
# Layout under the prefix (GNUInstallDirs):
#   bin/                      sorvan, trivola, pictor, pictor-view (run path $ORIGIN/../<libdir>)
#   <libdir>/                 libTrivola.so, libSorvanConverter.so, libPictorView.so and the
#                             shared platform libraries (run path $ORIGIN)
#   include/geo/              each public header with every project header it includes, at its
#                             path in the source tree (#include "triangulation/trivola.h")
#   <libdir>/cmake/<Package>/ <Package>Config.cmake, <Package>ConfigVersion.cmake
#   <libdir>/pkgconfig/       <package>.pc
#   share/man/man1/           sorvan.1, trivola.1, pictor.1, pictor-view.1
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(GEO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/geo)
set(GEO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake)

# Every project header that the headers in ARGN include, they included (paths relative to
# the source folder), found by following their #include "..." lines.
function(geo_header_closure out)
  set(todo ${ARGN})
  set(done)
  while(todo)
    list(POP_FRONT todo header)
    if(header IN_LIST done)
      continue()
    endif()
    list(APPEND done ${header})
    file(STRINGS ${CMAKE_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      if(EXISTS ${CMAKE_SOURCE_DIR}/${included})
        list(APPEND todo ${included})
      endif()
    endforeach()
  endwhile()
  set(${out} ${done} PARENT_SCOPE)
endfunction()

# The shared libraries of the project that TARGET links, directly or through static ones.
function(geo_shared_dependencies target out)
  set(todo ${target})
  set(seen)
  set(shared)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
      continue()
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" AND NOT t STREQUAL target)
      list(APPEND shared ${t})
    endif()
    if(NOT type STREQUAL "SHARED_LIBRARY" OR t STREQUAL target)
      get_target_property(links ${t} LINK_LIBRARIES)
      get_target_property(ilinks ${t} INTERFACE_LINK_LIBRARIES)
      foreach(l IN LISTS links ilinks)
        if(l AND TARGET ${l})
          list(APPEND todo ${l})
        endif()
      endforeach()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES shared)
  set(${out} ${shared} PARENT_SCOPE)
endfunction()

set(GEO_INSTALLED_SHARED "" CACHE INTERNAL "")

# Installs one shared library of the project (once) with run path $ORIGIN.
function(geo_install_shared target)
  if(target IN_LIST GEO_INSTALLED_SHARED)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(GEO_INSTALLED_SHARED ${GEO_INSTALLED_SHARED} ${target} CACHE INTERNAL "")
endfunction()

# geo_install_package(TARGET PACKAGE Name PKGCONFIG name HEADERS h... DESCRIPTION text
#                     [PKGCONFIG_REQUIRES modules] [CMAKE_DEPENDENCIES code])
function(geo_install_package target)
  cmake_parse_arguments(ARG "" "PACKAGE;PKGCONFIG;DESCRIPTION;PKGCONFIG_REQUIRES" "HEADERS" ${ARGN})
  set(pkg ${ARG_PACKAGE})
  geo_install_shared(${target})
  geo_shared_dependencies(${target} deps)
  foreach(d IN LISTS deps)
    geo_install_shared(${d})
  endforeach()

  geo_header_closure(headers ${ARG_HEADERS})
  foreach(h IN LISTS headers)
    get_filename_component(dir ${h} DIRECTORY)
    install(FILES ${CMAKE_SOURCE_DIR}/${h} DESTINATION ${GEO_INSTALL_INCLUDEDIR}/${dir})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY GEO_PUBLIC_HEADERS ${headers})

  # The package file names the installed files relative to itself, so the prefix may move.
  file(RELATIVE_PATH to_prefix /prefix/${GEO_INSTALL_CMAKEDIR}/${pkg} /prefix)
  set(dep_targets)
  set(dep_code)
  foreach(d IN LISTS deps)
    string(APPEND dep_code
      "if(NOT TARGET ${pkg}::${d})\n"
      "  add_library(${pkg}::${d} SHARED IMPORTED)\n"
      "  set_target_properties(${pkg}::${d} PROPERTIES\n"
      "    IMPORTED_LOCATION \"\${_geo_prefix}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${d}>\"\n"
      "    IMPORTED_SONAME \"$<TARGET_SONAME_FILE_NAME:${d}>\")\n"
      "endif()\n")
    list(APPEND dep_targets ${pkg}::${d})
  endforeach()
  set(config ${CMAKE_BINARY_DIR}/package/${pkg}Config.cmake)
  file(GENERATE OUTPUT ${config} CONTENT
"# ${pkg} ${PROJECT_VERSION}: ${ARG_DESCRIPTION}
# Imported target ${pkg}::${pkg}: the shared library and its headers (include/geo).
include_guard(GLOBAL)
get_filename_component(_geo_prefix \"\${CMAKE_CURRENT_LIST_DIR}/${to_prefix}\" ABSOLUTE)
${dep_code}if(NOT TARGET ${pkg}::${pkg})
  add_library(${pkg}::${pkg} SHARED IMPORTED)
  set_target_properties(${pkg}::${pkg} PROPERTIES
    IMPORTED_LOCATION \"\${_geo_prefix}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>\"
    IMPORTED_SONAME \"$<TARGET_SONAME_FILE_NAME:${target}>\"
    INTERFACE_INCLUDE_DIRECTORIES \"\${_geo_prefix}/${GEO_INSTALL_INCLUDEDIR}\"
    INTERFACE_COMPILE_FEATURES cxx_std_17
    INTERFACE_LINK_LIBRARIES \"${dep_targets}\")
endif()
unset(_geo_prefix)
set(${pkg}_FOUND TRUE)
")
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/${pkg}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${config} ${CMAKE_BINARY_DIR}/package/${pkg}ConfigVersion.cmake
    DESTINATION ${GEO_INSTALL_CMAKEDIR}/${pkg})

  set(libs "-l${target}")
  foreach(d IN LISTS deps)
    string(APPEND libs " -l${d}")
  endforeach()
  set(pc ${CMAKE_BINARY_DIR}/package/${ARG_PKGCONFIG}.pc)
  # pkg-config files name the prefix relative to their own folder, like the CMake package.
  file(RELATIVE_PATH pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  file(GENERATE OUTPUT ${pc} CONTENT
"prefix=\${pcfiledir}/${pc_to_prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${GEO_INSTALL_INCLUDEDIR}

Name: ${pkg}
Description: ${ARG_DESCRIPTION}
Version: ${PROJECT_VERSION}
Requires: ${ARG_PKGCONFIG_REQUIRES}
Cflags: -I\${includedir}
Libs: -L\${libdir} ${libs}
")
  install(FILES ${pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# geo_install_host(TARGET NAME "one line"): the host with its manual page from --help.
find_program(GEO_HELP2MAN help2man)
function(geo_install_host target summary)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT GEO_HELP2MAN)
    message(STATUS "help2man not found: no manual page for ${target} (scripts/setup installs it)")
    return()
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
            ${GEO_HELP2MAN} --no-info --no-discard-stderr "--name=${summary}" --output=${page}
            ./$<TARGET_FILE_NAME:${target}>
    # help2man hands the program to a shell unquoted: run it from its own folder by a name
    # without blanks, so that a build tree under a path with blanks works too.
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    DEPENDS ${target}
    COMMENT "Manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

geo_install_package(Trivola PACKAGE Trivola PKGCONFIG trivola
  DESCRIPTION "Triangulated terrain models from surveyed points, break lines, boundary and holes"
  HEADERS triangulation/trivola.h)
geo_install_package(SorvanConverter PACKAGE SorvanConverter PKGCONFIG sorvanconverter
  DESCRIPTION "LandXML into a field instrument's job database"
  HEADERS converter/SorvanConverter.h converter/jobdb/DataBaseZeno_007.h)
geo_install_package(PictorView PACKAGE PictorView PKGCONFIG pictorview
  DESCRIPTION "DXF drawing viewer control"
  HEADERS viewer/control/dxf.h viewer/control/control_view.h)

if(TARGET trivola)
  geo_install_host(trivola "triangulate surveyed points into a terrain model")
  geo_install_host(sorvan "convert LandXML into a job database and inspect it")
  geo_install_host(pictor "inspect and render DXF drawings with the viewer control")
endif()
if(TARGET pictor-view)
  geo_install_host(pictor-view "desktop viewer of DXF drawings")
endif()

# The installation as an outside project meets it: install into a temporary prefix, build
# examples/ against it with find_package and pkg-config, run them on the samples, compile
# every installed header as C++17 and C++20 (scripts/check-install). Not in a sanitizer build,
# whose libraries need the sanitizer runtime in every program that links them.
if(GEO_BUILD_TESTS AND NOT GEO_SANITIZE)
  add_test(NAME InstallAndExamples COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-install ${CMAKE_BINARY_DIR})
  set_tests_properties(InstallAndExamples PROPERTIES LABELS install TIMEOUT 600)
endif()
