# The line test.sh prints for what is missing, and what root installs instead.
add_test(NAME InstallLine.OneLineAsRootTheSetRootInstalls
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_line_test.sh ${CMAKE_SOURCE_DIR})
