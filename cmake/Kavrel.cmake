# Helpers shared by every folder of the tree.

set(KV_SUITE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SuiteTests.cmake)

# kv_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>] [FILTER <gtest filter>])
# A GoogleTest program run through CTest, one CTest entry per test suite, which runs the suite's cases (those
# FILTER selects, where a case runs under an add_test of its own instead) in one process. The shared test main gives every
# test a fresh HOME, XDG_CONFIG_HOME and XDG_DATA_HOME and runs Qt offscreen. KV_PYTHON names the oracle
# interpreter in the sources.
function(kv_add_test name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT;FILTER" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kvtest_main GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE KV_PYTHON="${KV_PYTHON}")
  # A few sources to a compilation: the test framework's and Qt's headers, most of what a test source costs to
  # compile, are read once for them.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KV_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 4)
  # Test code builds quickly: without debug information (a failure names its file and line through the test
  # macros) and with light optimisation (none under the sanitizers, where the product code runs at -O1).
  if(KV_SANITIZE)
    target_compile_options(${name} PRIVATE -O0 -g0)
  else()
    target_compile_options(${name} PRIVATE -O1 -g0)
  endif()
  # One CTest entry per suite, listed when CTest starts (cmake/SuiteTests.cmake).
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(KV_SUITE_TARGET [==[${name}]==])
set(KV_SUITE_EXE [==[$<TARGET_FILE:${name}>]==])
set(KV_SUITE_FILTER [==[${T_FILTER}]==])
set(KV_SUITE_TIMEOUT ${T_TIMEOUT})
set(KV_SUITE_ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen]==])
set(KV_SUITE_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
include([==[${KV_SUITE_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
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

# kv_version_script(<target> <file>)
# The shared library exports only the names its version script lists; everything else of it stays local.
function(kv_version_script target file)
  get_filename_component(map ${file} ABSOLUTE)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map})
endfunction()

# kv_exports_version_script(<target> <list>)
# The linker's version script of a product library, written from its interface list (one "kind name" a line, the
# list the exports check reads): a class or record exports its members, their thunks and its type records, a
# namespace all of those of everything in it, a function its C name and every C++ overload. The library's sources mark what they export,
# so a pattern that reaches further than the list (a longer name with the same beginning) exports nothing new.
function(kv_exports_version_script target list)
  get_filename_component(list ${list} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} lines)
  set(c_names)
  set(cxx_names)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^(class|record|namespace|function)[ \t]+([^ \t]+)$")
      message(FATAL_ERROR "${list}: \"${line}\" is not \"class|record|namespace|function <name>\"")
    endif()
    set(kind ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(kind STREQUAL "function")
      if(NOT name MATCHES "::")
        string(APPEND c_names "    ${name};\n")
      endif()
      string(APPEND cxx_names "      ${name}*;\n")
    else()
      # Its members, the thunks of its virtual members (in the type records of derived classes of other
      # libraries as well) and its type records; for a namespace, those of everything in it.
      if(NOT kind STREQUAL "namespace")
        string(APPEND cxx_names "      *for?${name};\n")
      endif()
      string(APPEND cxx_names "      ${name}::*;\n      *thunk?to?${name}::*;\n      *for?${name}::*;\n")
    endif()
  endforeach()
  file(RELATIVE_PATH from ${CMAKE_SOURCE_DIR} ${list})
  set(script "/* Written by the build from ${from}. */\n{\n  global:\n${c_names}")
  if(cxx_names)
    string(APPEND script "    extern \"C++\" {\n${cxx_names}    };\n")
  endif()
  string(APPEND script "  local:\n    *;\n};\n")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "${script}" @ONLY)
  kv_version_script(${target} ${map})
endfunction()

# kv_add_library(<name> SOURCES <files...> EXPORTS <interface list>
#                [INCLUDE <dirs...>] [INTERNAL_INCLUDE <dirs...>] [PUBLIC <libs...>] [PRIVATE <libs...>]
#                [OBJECTS <target>] [INTERNAL <target>] [CARRIES <object libraries...>])
# A product library: the sources compiled once into an object library (OBJECTS, default <name>Objects); the
# shared library <name> built from those objects, exporting only what its interface list (<name>.exports beside
# the CMakeLists.txt) names, through a version script written from that list and checked by a test; and, when
# tests or benchmarks are built, a static library of the same objects (INTERNAL, default <name>Internal) through
# which they reach the inner routines. INCLUDE holds the public headers, INTERNAL_INCLUDE those of the inner
# routines (seen by the library's own sources and by users of the static copy). PUBLIC libraries are part of the
# interface; PRIVATE ones (static PIC libraries of sources shared with other libraries, say) are linked into the
# shared library only, and into the static copy for its users. CARRIES names object libraries whose objects the
# library takes in whole (sources compiled once that it exports and other libraries carry hidden).
function(kv_add_library name)
  cmake_parse_arguments(L "" "EXPORTS;OBJECTS;INTERNAL" "SOURCES;INCLUDE;INTERNAL_INCLUDE;PUBLIC;PRIVATE;CARRIES"
                        ${ARGN})
  if(NOT L_EXPORTS)
    message(FATAL_ERROR "kv_add_library(${name}): no EXPORTS interface list")
  endif()
  if(NOT L_OBJECTS)
    set(L_OBJECTS ${name}Objects)
  endif()
  if(NOT L_INTERNAL)
    set(L_INTERNAL ${name}Internal)
  endif()

  add_library(${L_OBJECTS} OBJECT ${L_SOURCES})
  target_include_directories(${L_OBJECTS} PUBLIC ${L_INCLUDE} PRIVATE ${L_INTERNAL_INCLUDE})
  target_link_libraries(${L_OBJECTS} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE} ${L_CARRIES})
  set(objects $<TARGET_OBJECTS:${L_OBJECTS}>)
  foreach(carried IN LISTS L_CARRIES)
    list(APPEND objects $<TARGET_OBJECTS:${carried}>)
  endforeach()

  add_library(${name} SHARED ${objects})
  target_include_directories(${name} PUBLIC ${L_INCLUDE})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  kv_exports_version_script(${name} ${L_EXPORTS})
  kv_check_exports(${name} ${L_EXPORTS})

  if(KV_BUILD_TESTS OR KV_BUILD_BENCH OR KV_FUZZ)
    add_library(${L_INTERNAL} STATIC ${objects})
    target_include_directories(${L_INTERNAL} PUBLIC ${L_INCLUDE} ${L_INTERNAL_INCLUDE})
    target_link_libraries(${L_INTERNAL} PUBLIC ${L_PUBLIC} ${L_PRIVATE})
  endif()
endfunction()

# kv_check_every_folder_built()
# A configure error naming every CMakeLists.txt of the source tree that no add_subdirectory brought in. Build
# folders inside the tree (those holding a CMakeCache.txt), hidden folders and the small trees of the build's own
# tests (inside a folder named fixtures, each configured by its test) are not part of it.
function(kv_check_every_folder_built)
  set(built ${CMAKE_SOURCE_DIR})
  set(queue ${CMAKE_SOURCE_DIR})
  while(queue)
    list(POP_FRONT queue dir)
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND built ${subs})
    list(APPEND queue ${subs})
  endwhile()
  file(GLOB tops LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/*)
  set(unbuilt)
  foreach(top IN LISTS tops)
    set(folder ${CMAKE_SOURCE_DIR}/${top})
    if(NOT IS_DIRECTORY ${folder} OR top MATCHES "^\\." OR EXISTS ${folder}/CMakeCache.txt)
      continue()
    endif()
    file(GLOB_RECURSE lists LIST_DIRECTORIES false ${folder}/CMakeLists.txt)
    foreach(file IN LISTS lists)
      get_filename_component(dir ${file} DIRECTORY)
      if(dir MATCHES "/fixtures/")
        continue()
      endif()
      if(NOT dir IN_LIST built)
        file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${file})
        list(APPEND unbuilt ${name})
      endif()
    endforeach()
  endforeach()
  if(unbuilt)
    list(JOIN unbuilt "\n  " names)
    message(FATAL_ERROR "No folder of the build brings in\n  ${names}\nA new top folder joins KV_ALL_SUBDIRS in "
                        "CMakeLists.txt; a folder inside a listed one is added by that folder's CMakeLists.txt.")
  endif()
endfunction()

# kv_check_exports(<library> <list>)
# A test that the product library exports what its list (beside it, one "kind name" a line) names and nothing
# else of ours. The library also joins the check that no name of ours is defined by two product libraries.
function(kv_check_exports target list)
  get_filename_component(list ${list} ABSOLUTE)
  set_property(GLOBAL APPEND PROPERTY KV_PRODUCT_LIBRARIES ${target})
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  add_test(NAME ${target}.ExportsOnlyItsInterface
    COMMAND ${KV_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/check_exports.py $<TARGET_FILE:${target}>
            ${list})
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

# kv_check_each_source_once()
# A configure error naming every source file that two targets of the build list: a source is compiled once, into
# one library, and whoever else needs it links that library (a static PIC library for the ones several shared
# libraries carry, each its own copy). A test's stand-in built in several variants, each with definitions of its
# own, is marked as such (kv_source_variant) and left out.
function(kv_check_each_source_once)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(queue ${CMAKE_SOURCE_DIR})
  while(queue)
    list(POP_FRONT queue dir)
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
    list(APPEND queue ${subs})
  endwhile()
  set(seen)
  set(twice)
  foreach(dir IN LISTS dirs)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(variant ${target} KV_SOURCE_VARIANT)
      if(variant)
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      if(NOT sources)
        continue()
      endif()
      foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
          continue()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        string(MAKE_C_IDENTIFIER "${path}" key)
        if(DEFINED kv_source_${key})
          file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${path})
          list(APPEND twice "${name} (${kv_source_${key}} and ${target})")
        else()
          set(kv_source_${key} ${target})
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(twice)
    list(JOIN twice "\n  " names)
    message(FATAL_ERROR "A source file is listed in two targets, and would be compiled twice:\n  ${names}\n"
                        "Compile it into one library and link that library where it is needed.")
  endif()
endfunction()

# kv_source_variant(<target> <definitions...>)
# The target compiles sources that other targets compile too, with the definitions given here: a variant of a
# test's stand-in or test program (one with an entry point missing, say), not a second copy of product code.
function(kv_source_variant target)
  target_compile_definitions(${target} PRIVATE ${ARGN})
  set_target_properties(${target} PROPERTIES KV_SOURCE_VARIANT TRUE)
endfunction()

# kv_add_programs_target()
# The target kv_programs: the programs, the product libraries they link or load by name at run time, and the
# pictures, help pages and reference data they read beside them; no test and no benchmark. scripts/run builds
# it before it starts Kavrel. Called once the whole tree is read.
function(kv_add_programs_target)
  set(parts)
  get_property(libraries GLOBAL PROPERTY KV_PRODUCT_LIBRARIES)
  foreach(library IN LISTS libraries)
    if(TARGET ${library})
      list(APPEND parts ${library})
    endif()
  endforeach()
  foreach(program Kavrel ZQGeoMap XyzConvert Updater)
    if(TARGET ${program})
      list(APPEND parts ${program})
    endif()
  endforeach()
  # The files the programs read beside them: every copying target of a product folder.
  set(queue ${CMAKE_SOURCE_DIR})
  while(queue)
    list(POP_FRONT queue dir)
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND queue ${subs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    if(rel MATCHES "(^|/)(tests|bench|testing|fixtures)(/|$)")
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        list(APPEND parts ${target})
      endif()
    endforeach()
  endwhile()
  add_custom_target(kv_programs)
  if(parts)
    add_dependencies(kv_programs ${parts})
  endif()
endfunction()
