# Helpers shared by every target of the tree.
#
# Each library folder is one target whose sources are the .cpp files below it, so a new file
# joins its library without editing a build file. Warnings are errors for our own code only.

set(GEO_WARNINGS -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
# GCC 12 reports -Wrestrict on `"literal" + std::string` once it inlines libstdc++ at -O2 and
# above (GCC bug 105651, fixed in GCC 13): a false positive in the library's own code, so it
# is not a warning about ours.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND GEO_WARNINGS -Wno-restrict)
endif()

# Applies the project's warning set to TARGET (PRIVATE: never leaks to consumers).
function(geo_warnings target)
  target_compile_options(${target} PRIVATE ${GEO_WARNINGS})
  if(GEO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# geo_library(NAME [SHARED] [DIR dir] [ALIAS ns::name] [LINK libs...])
# Globs DIR (default: the current folder) recursively for .cpp files. A folder that has no
# sources yet becomes an INTERFACE library, so that dependants can already link it.
function(geo_library name)
  cmake_parse_arguments(ARG "SHARED" "DIR;ALIAS" "LINK;DIRS" ${ARGN})
  set(dirs ${ARG_DIRS})
  if(ARG_DIR)
    list(APPEND dirs ${ARG_DIR})
  endif()
  if(NOT dirs)
    set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(d IN LISTS dirs)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    # The fuzz build links each target statically: one copy of every piece of process-wide
    # state, and no symbol interposition between a library and its harness.
    if(ARG_SHARED AND NOT GEO_FUZZ)
      add_library(${name} SHARED ${sources})
      set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
    else()
      add_library(${name} STATIC ${sources})
    endif()
    geo_warnings(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
  if(ARG_ALIAS)
    add_library(${ARG_ALIAS} ALIAS ${name})
  endif()
endfunction()

# geo_tool(NAME LINK libs...): a command-line host built from the .cpp files of its folder.
function(geo_tool name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  geo_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_compile_definitions(${name} PRIVATE GEO_VERSION="${PROJECT_VERSION}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# geo_test(NAME LINK libs...): one GoogleTest executable from the .cpp files of the current
# folder, registered with CTest. The tests find fixtures through GEO_TEST_DATA and the shared
# sample corpus through GEO_CORPUS (empty when it is not beside the project).
function(geo_test name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  geo_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  get_filename_component(corpus ${CMAKE_SOURCE_DIR}/../shared/corpus ABSOLUTE)
  if(NOT EXISTS ${corpus})
    set(corpus "")
  endif()
  target_compile_definitions(${name} PRIVATE
    GEO_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    GEO_CORPUS="${corpus}"
    GEO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# geo_bench(NAME LINK libs...): one Google Benchmark executable from the current folder.
function(geo_bench name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${sources})
  geo_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark)
  get_filename_component(corpus ${CMAKE_SOURCE_DIR}/../shared/corpus ABSOLUTE)
  target_compile_definitions(${name} PRIVATE GEO_CORPUS="${corpus}" GEO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
