# The whole Save under crash and error injection: a headless driver of the real Save path,
# run under strace by save_faults_test.
add_executable(save_driver ${CMAKE_CURRENT_SOURCE_DIR}/fault/save_driver.cpp)
target_link_libraries(save_driver PRIVATE varnok_testsupport)
target_compile_options(save_driver PRIVATE ${VARNOK_WARNINGS})
add_dependencies(save_faults_test save_driver)
target_compile_definitions(save_faults_test PRIVATE
  VARNOK_SAVE_DRIVER="$<TARGET_FILE:save_driver>"
  VARNOK_TITLE_PICTURE="${CMAKE_BINARY_DIR}/title.orb")
