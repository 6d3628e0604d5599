# Digests of one long scripted editing run (frames, RULES.INI, the stored tables), to show
# that a change of the code changes none of them:  tools/same_run.sh BEFORE AFTER
add_executable(run_digest ${CMAKE_CURRENT_LIST_DIR}/run_digest.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/scripted_run.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/child.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/files.cpp)
target_include_directories(run_digest PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(run_digest PRIVATE varnok_core varnok_platform_scripted)
target_compile_options(run_digest PRIVATE ${VARNOK_WARNINGS})
target_compile_definitions(run_digest PRIVATE
  VARNOK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VARNOK_BINARY_DIR="${CMAKE_BINARY_DIR}")
