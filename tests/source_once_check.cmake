# Configures the tree of fixtures/source_once/ in a fresh folder, once for each case below, and checks that the
# configuration fails exactly when one source is listed by two targets, naming the file and both targets.
#   cmake -DKV_CMAKE_DIR=<cmake folder> -DWORK=<scratch folder> -P source_once_check.cmake
cmake_minimum_required(VERSION 3.25)
set(fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/source_once)
# case name | options | expected to configure | text the output must hold
set(cases
  "twice||FALSE|shared.cpp (fixture_shared and fixture_program)"
  "linked|-DFIXTURE_LINK=ON|TRUE|"
  "variant|-DFIXTURE_VARIANT=ON|TRUE|")
set(failures)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 option)
  list(GET fields 2 configures)
  list(GET fields 3 text)
  set(build ${WORK}/${name})
  file(REMOVE_RECURSE ${build})
  set(options -DKV_CMAKE_DIR=${KV_CMAKE_DIR})
  if(option)
    list(APPEND options ${option})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${fixture} -B ${build} -G Ninja ${options}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(configures AND NOT code EQUAL 0)
    list(APPEND failures "${name}: the configuration failed:\n${all}")
  elseif(NOT configures AND code EQUAL 0)
    list(APPEND failures "${name}: the configuration passed although a source is listed twice")
  elseif(NOT configures)
    string(FIND "${all}" "${text}" at)
    string(FIND "${all}" "A source file is listed in two targets" head)
    if(at EQUAL -1 OR head EQUAL -1)
      list(APPEND failures "${name}: the message does not name \"${text}\":\n${all}")
    endif()
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
