# No function in src/ runs over 80 lines (tools/function_length.py names each that does),
# and the check's own cases.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME function_length
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/function_length.py --limit 80 ${CMAKE_SOURCE_DIR}/src)
add_test(NAME function_length_check
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/function_length_test.py)
