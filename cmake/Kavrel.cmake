# Helpers shared by every folder of the tree.

# kv_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# A GoogleTest program run through CTest, one CTest entry per test case. The shared test main gives every
# test a fresh HOME, XDG_CONFIG_HOME and XDG_DATA_HOME and runs Qt offscreen.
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
endfunction()

# kv_add_window_test(<name> PROGRAM <target> EXPECT_TITLE <title> [ARGS <args...>] [KEYS <xdotool keys>]
#                    [MIN_SIZE <WxH>] [WILL_FAIL] [TIMEOUT <seconds>])
# Starts the program for real on a virtual X display (platform/testing/realwindow/check-window): its
# window named <title> must show within 30 s, be at least MIN_SIZE and not one colour; with KEYS the
# keys are typed into it and the program must then end by itself with exit code 0. The last grab is
# kept as window-shots/<name>.png in the build folder. WILL_FAIL marks a program that must fail the check.
function(kv_add_window_test name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(W "WILL_FAIL" "PROGRAM;EXPECT_TITLE;KEYS;MIN_SIZE;TIMEOUT" "ARGS" ${ARGN})
  if(NOT W_PROGRAM OR NOT W_EXPECT_TITLE)
    message(FATAL_ERROR "kv_add_window_test(${name}) needs PROGRAM and EXPECT_TITLE")
  endif()
  if(NOT W_MIN_SIZE)
    set(W_MIN_SIZE 200x150)
  endif()
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 50)
  endif()
  set(options --title "${W_EXPECT_TITLE}" --min-size ${W_MIN_SIZE} --shot ${CMAKE_BINARY_DIR}/window-shots/${name}.png)
  if(W_KEYS)
    list(APPEND options --keys "${W_KEYS}")
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/platform/testing/realwindow/check-window ${options} -- $<TARGET_FILE:${W_PROGRAM}> ${W_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${W_TIMEOUT} LABELS window)
  if(W_WILL_FAIL)
    set_tests_properties(${name} PROPERTIES WILL_FAIL TRUE)
  endif()
endfunction()
