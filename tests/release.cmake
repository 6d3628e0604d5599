# The release files of tools/release.sh, unpacked and started as a user does. test.sh
# names the directory they are in; without it there is no such test.
set(VARNOK_DIST_DIR "" CACHE PATH "Directory of the release files for the release tests (empty: none)")
if(VARNOK_DIST_DIR)
  add_executable(release_e2e_test ${CMAKE_CURRENT_SOURCE_DIR}/e2e/release_e2e_test.cpp)
  target_link_libraries(release_e2e_test PRIVATE varnok_window_harness GTest::gtest_main)
  target_compile_options(release_e2e_test PRIVATE ${VARNOK_WARNINGS})
  # It compares the screen with the title picture drawn by this build.
  add_dependencies(release_e2e_test program)
  target_compile_definitions(release_e2e_test PRIVATE
    VARNOK_DIST_DIR="${VARNOK_DIST_DIR}"
    VARNOK_WINE_RUN="${CMAKE_SOURCE_DIR}/tools/windows/wine-run.sh"
    VARNOK_WINE_PREFIX="${CMAKE_BINARY_DIR}/wine-e2e")
  gtest_discover_tests(release_e2e_test DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 300 RESOURCE_LOCK real_window LABELS e2e)
endif()
