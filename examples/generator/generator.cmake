# Read from app/CMakeLists.txt once the whole tree is known. The generator of the example surveys (never installed) and the check that the shipped files are what it writes.
set(kv_gen ${CMAKE_SOURCE_DIR}/examples/generator)
add_executable(make_examples ${kv_gen}/make_examples.cpp)
target_link_libraries(make_examples PRIVATE KVUtil GravReduce MapProj FieldModel)
target_include_directories(make_examples PRIVATE
  ${CMAKE_SOURCE_DIR}/numeric/gravity/include ${CMAKE_SOURCE_DIR}/numeric/projection/include
  ${CMAKE_SOURCE_DIR}/tools/magnetics/include)
set_target_properties(make_examples PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/examples-generator)

kv_add_test(examples_tests SOURCES ${kv_gen}/examples_tests.cpp LIBS kvtest)
target_compile_definitions(examples_tests PRIVATE
  KV_MAKE_EXAMPLES="$<TARGET_FILE:make_examples>" KV_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
add_dependencies(examples_tests make_examples)
