# libFuzzer targets, built only by scripts/fuzz (clang with -fsanitize=fuzzer): the side-file parsers of zqimage,
# compiled with the target.
add_executable(fuzz_side_files ${CMAKE_CURRENT_LIST_DIR}/fuzz_side_files.cpp)
target_include_directories(fuzz_side_files PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../zqimage)
target_link_libraries(fuzz_side_files PRIVATE kv_imaging_replace_file)
target_link_options(fuzz_side_files PRIVATE -fsanitize=fuzzer)
