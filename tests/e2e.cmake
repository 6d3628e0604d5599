# Real-window tests of the assembled program under a private Xvfb server.
find_package(X11 REQUIRED)
add_executable(window_e2e_test ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_e2e_test.cpp
                               ${CMAKE_CURRENT_SOURCE_DIR}/e2e/x_session.cpp
                               ${CMAKE_CURRENT_SOURCE_DIR}/e2e/message_box.cpp
                               ${CMAKE_CURRENT_SOURCE_DIR}/e2e/xdnd_source.cpp)
target_link_libraries(window_e2e_test PRIVATE varnok_testsupport GTest::gtest_main X11::X11)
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
