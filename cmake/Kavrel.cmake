# Helpers shared by every folder of the tree.

# kv_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# A GoogleTest program run through CTest, one CTest entry per test case. The shared test main gives every
# test a fresh HOME, XDG_CONFIG_HOME and XDG_DATA_HOME and runs Qt offscreen. KV_PYTHON names the oracle
# interpreter in the sources.
function(kv_add_test name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kvtest_main GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE KV_PYTHON="${KV_PYTHON}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kv_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(kv_add_benchmark name)
  if(NOT KV_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE KV_PYTHON="${KV_PYTHON}")
endfunction()

# kv_add_data(<set>)
# The reference data of data/<set> (public tables the programs read at run time) copied into share/kavrel/<set>
# of the build folder, beside its bin folder, where the programs look for it. Target kv_data_<set>.
function(kv_add_data set)
  if(TARGET kv_data_${set})
    return()
  endif()
  file(GLOB files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/${set}/*)
  set(outputs)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    set(out ${CMAKE_BINARY_DIR}/share/kavrel/${set}/${name})
    add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${out} DEPENDS ${file}
                       COMMENT "Copying data/${set}/${name}" VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(kv_data_${set} ALL DEPENDS ${outputs})
endfunction()
