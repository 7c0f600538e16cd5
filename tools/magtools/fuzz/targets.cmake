# libFuzzer targets, built only by scripts/fuzz (clang with -fsanitize=fuzzer): the coefficient file's parser,
# compiled on its own.
add_executable(fuzz_comp_coefficients ${CMAKE_CURRENT_LIST_DIR}/fuzz_comp_coefficients.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/../src/CompCoefficients.cpp)
target_include_directories(fuzz_comp_coefficients PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src
                           ${CMAKE_SOURCE_DIR}/tools/magnetics/include ${CMAKE_SOURCE_DIR}/platform/message/include)
target_link_options(fuzz_comp_coefficients PRIVATE -fsanitize=fuzzer)
