# libFuzzer targets, built only by scripts/fuzz (clang with -fsanitize=fuzzer).
add_executable(fuzz_xyz_text ${CMAKE_CURRENT_LIST_DIR}/fuzz_xyz_text.cpp)
target_link_libraries(fuzz_xyz_text PRIVATE xyzconvert_core)
target_link_options(fuzz_xyz_text PRIVATE -fsanitize=fuzzer)
add_executable(fuzz_xyz_tools ${CMAKE_CURRENT_LIST_DIR}/fuzz_xyz_tools.cpp)
target_link_libraries(fuzz_xyz_tools PRIVATE xyzconvert_core)
target_link_options(fuzz_xyz_tools PRIVATE -fsanitize=fuzzer)
