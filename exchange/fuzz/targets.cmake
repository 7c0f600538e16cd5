# libFuzzer targets, built only by scripts/fuzz (clang with -fsanitize=fuzzer).
foreach(target fuzz_ascii_reader fuzz_header_analysis fuzz_gpx_converter fuzz_ipr_reader fuzz_zqf_header fuzz_gbn_scan
               fuzz_cg3_reader fuzz_seaspy_reader fuzz_binary_import)
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp)
  target_link_libraries(${target} PRIVATE kv_razidi_internal)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
