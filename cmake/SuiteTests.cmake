# Run by CTest before the tests (a TEST_INCLUDE_FILES entry of kv_add_test): one CTest entry per test suite of a
# GoogleTest program, which runs that suite's test cases in one process. A suite's cases share the program's
# start (loading Qt and our libraries costs far more than most cases), each case still starts in a fresh HOME
# (the shared test main), and a failure still names its case in the output.
#
# Set by the caller: KV_SUITE_TARGET, KV_SUITE_EXE, KV_SUITE_FILTER (a GoogleTest filter or empty),
# KV_SUITE_TIMEOUT (seconds a case may take), KV_SUITE_ENVIRONMENT, KV_SUITE_LIST (the cached listing).

if(NOT EXISTS "${KV_SUITE_EXE}")
  add_test("${KV_SUITE_TARGET}_NOT_BUILT" "${KV_SUITE_TARGET}_NOT_BUILT")
  return()
endif()

# The listing is made again only when the program is newer than it.
if(NOT EXISTS "${KV_SUITE_LIST}" OR "${KV_SUITE_EXE}" IS_NEWER_THAN "${KV_SUITE_LIST}")
  set(filter_arg)
  if(KV_SUITE_FILTER)
    set(filter_arg "--gtest_filter=${KV_SUITE_FILTER}")
  endif()
  execute_process(COMMAND "${KV_SUITE_EXE}" --gtest_list_tests ${filter_arg}
    TIMEOUT 60 OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err RESULT_VARIABLE listing_rc)
  if(NOT listing_rc EQUAL 0)
    message(WARNING "${KV_SUITE_EXE} --gtest_list_tests failed (${listing_rc}):\n${listing_err}")
    add_test("${KV_SUITE_TARGET}_NOT_LISTED" "${KV_SUITE_EXE}" --gtest_list_tests)
    return()
  endif()
  # Comments (type and value parameters) and characters CMake's lists would take apart go first.
  string(REGEX REPLACE "  *#[^\n]*" "" listing "${listing}")
  string(REGEX REPLACE "[;\\[\\]]" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "(^|/)DISABLED_")
        set(suite)
      endif()
    elseif(suite AND line MATCHES "^  ([^ ]+)$")
      set(case "${CMAKE_MATCH_1}")
      if(NOT case MATCHES "^DISABLED_")
        list(FIND suites "${suite}" known)
        if(known EQUAL -1)
          list(APPEND suites "${suite}")
        endif()
        list(APPEND cases_${suite} "${suite}.${case}")
      endif()
    endif()
  endforeach()
  set(script "set(kv_listed_suites [==[${suites}]==])\n")
  foreach(suite IN LISTS suites)
    list(LENGTH cases_${suite} count)
    list(JOIN cases_${suite} ":" cases)
    string(APPEND script "set([==[kv_cases_${suite}]==] [==[${cases}]==])\nset([==[kv_count_${suite}]==] ${count})\n")
  endforeach()
  file(WRITE "${KV_SUITE_LIST}" "${script}")
endif()
include("${KV_SUITE_LIST}")

# A suite name that an earlier program of the tree already gave an entry to is told apart by its program's name.
get_property(taken GLOBAL PROPERTY KV_SUITE_NAMES)
foreach(suite IN LISTS kv_listed_suites)
  set(name "${suite}")
  list(FIND taken "${name}" known)
  if(NOT known EQUAL -1)
    set(name "${suite}@${KV_SUITE_TARGET}")
  endif()
  list(APPEND taken "${name}")
  # A case keeps its own limit; a suite of many cases gets theirs added up, to at most 20 minutes.
  math(EXPR timeout "${KV_SUITE_TIMEOUT} * ${kv_count_${suite}}")
  if(timeout GREATER 1200)
    set(timeout 1200)
  endif()
  if(timeout LESS KV_SUITE_TIMEOUT)
    set(timeout ${KV_SUITE_TIMEOUT})
  endif()
  add_test("${name}" "${KV_SUITE_EXE}" "--gtest_filter=${kv_cases_${suite}}")
  set_tests_properties("${name}" PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${KV_SUITE_ENVIRONMENT}"
                       LABELS "${KV_SUITE_TARGET}")
endforeach()
set_property(GLOBAL PROPERTY KV_SUITE_NAMES "${taken}")
