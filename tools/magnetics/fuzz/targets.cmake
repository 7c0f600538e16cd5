# libFuzzer targets, built only by scripts/fuzz (clang with -fsanitize=fuzzer): the field model's coefficient table
# reader, compiled with its own source file.
add_executable(fuzz_igrf_table ${CMAKE_CURRENT_LIST_DIR}/fuzz_igrf_table.cpp)
target_include_directories(fuzz_igrf_table PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../include
                           $<TARGET_PROPERTY:kvmsg,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(fuzz_igrf_table PRIVATE kvnumeric_constants ${CMAKE_DL_LIBS})
target_link_options(fuzz_igrf_table PRIVATE -fsanitize=fuzzer)
