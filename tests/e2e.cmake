# Real-window tests of the assembled program under a private Xvfb server.
add_executable(window_e2e_test ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_e2e_test.cpp)
target_link_libraries(window_e2e_test PRIVATE varnok_window_harness GTest::gtest_main)
target_compile_options(window_e2e_test PRIVATE ${VARNOK_WARNINGS})
if(TARGET program)
  add_dependencies(window_e2e_test program)
endif()
# The program under test is a sanitizer build too; the window system's libraries keep
# allocations to the end, so only the leak check is off for those children; a report's
# message box would wait for a click.
gtest_discover_tests(window_e2e_test DISCOVERY_MODE PRE_TEST
  PROPERTIES TIMEOUT 300 RESOURCE_LOCK real_window LABELS e2e
             ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;VARNOK_NO_DIALOG=1")
