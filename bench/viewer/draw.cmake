# The drawing-pass benchmark: its own executable, so that it does not join the folder's glob.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DRAW_CAIRO REQUIRED IMPORTED_TARGET cairo)
add_executable(bench_viewer_draw ${CMAKE_CURRENT_SOURCE_DIR}/draw_pass/draw_bench.cpp)
geo_warnings(bench_viewer_draw)
target_link_libraries(bench_viewer_draw PRIVATE PictorView geo_activex geo_gdi geo_vb PkgConfig::DRAW_CAIRO)
set_target_properties(bench_viewer_draw PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
