# libFuzzer targets, built only by scripts/fuzz (clang with -fsanitize=fuzzer).
foreach(target fuzz_survey_file)
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp)
  target_link_libraries(${target} PRIVATE KVUtil)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
