# libFuzzer targets, built only by scripts/fuzz (clang with -fsanitize=fuzzer): the elevation model reader and the
# region writer, compiled on their own.
add_executable(fuzz_dem_header ${CMAKE_CURRENT_LIST_DIR}/fuzz_dem_header.cpp ${CMAKE_CURRENT_LIST_DIR}/../src/DemRegion.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/../src/GravChannels.cpp)
target_include_directories(fuzz_dem_header PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
target_link_libraries(fuzz_dem_header PRIVATE KVUtil kvui kv_atomic_file kv_tool_channels)
target_link_options(fuzz_dem_header PRIVATE -fsanitize=fuzzer)
