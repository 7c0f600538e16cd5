# libFuzzer targets, built only by scripts/fuzz (clang with -fsanitize=fuzzer).
# The Geosoft header checks and value decoding on bytes.
add_executable(fuzz_grid_geosoft ${CMAKE_CURRENT_LIST_DIR}/fuzz_grid_geosoft.cpp)
target_link_libraries(fuzz_grid_geosoft PRIVATE kvgrid_formats kvsys)
target_link_options(fuzz_grid_geosoft PRIVATE -fsanitize=fuzzer)
# The core's "G2.1" reader, which the grid document reads through.
add_executable(fuzz_grid_tgq ${CMAKE_CURRENT_LIST_DIR}/fuzz_grid_tgq.cpp)
target_link_libraries(fuzz_grid_tgq PRIVATE KVUtil)
target_link_options(fuzz_grid_tgq PRIVATE -fsanitize=fuzzer)
# The whole Geosoft read of the document: the file's header, the memory check and the node arrays built.
add_executable(fuzz_grid_geosoft_read ${CMAKE_CURRENT_LIST_DIR}/fuzz_grid_geosoft_read.cpp)
target_link_libraries(fuzz_grid_geosoft_read PRIVATE kvgrid_formats)
target_link_options(fuzz_grid_geosoft_read PRIVATE -fsanitize=fuzzer)
