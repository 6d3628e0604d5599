# The Windows program under Wine in a real window on a private Xvfb server. test.sh names
# the program built by tools/build-windows.sh; without it there is no such test.
set(VARNOK_WINDOWS_PROGRAM "" CACHE FILEPATH "varnok.exe for the Wine window tests (empty: none)")
if(VARNOK_WINDOWS_PROGRAM)
  # Its build also makes the helper that holds a file open (tools/build-windows.sh --tests).
  get_filename_component(VARNOK_WINDOWS_DIR "${VARNOK_WINDOWS_PROGRAM}" DIRECTORY)
  add_executable(wine_e2e_test ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wine_e2e_test.cpp)
  target_link_libraries(wine_e2e_test PRIVATE varnok_window_harness GTest::gtest_main)
  target_compile_options(wine_e2e_test PRIVATE ${VARNOK_WARNINGS})
  target_compile_definitions(wine_e2e_test PRIVATE
    VARNOK_WINDOWS_PROGRAM="${VARNOK_WINDOWS_PROGRAM}"
    VARNOK_WINE_RUN="${CMAKE_SOURCE_DIR}/tools/windows/wine-run.sh"
    VARNOK_WINE_PREFIX="${CMAKE_BINARY_DIR}/wine-e2e"
    VARNOK_HOLD_FILE="${VARNOK_WINDOWS_DIR}/tests/windows/hold_file.exe")
  gtest_discover_tests(wine_e2e_test DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 300 RESOURCE_LOCK real_window LABELS e2e ENVIRONMENT "VARNOK_NO_DIALOG=1")
endif()
