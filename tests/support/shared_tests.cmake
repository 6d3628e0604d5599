# The test sources the Linux and the Windows builds share: the support code that needs no
# window, picture library or POSIX process, and the core tests built on it.
set(VARNOK_SHARED_TEST_SUPPORT
  support/files.cpp support/fault_files.cpp support/editor_run.cpp support/scripted_run.cpp
  support/screen_text.cpp support/modder_rules.cpp)
set(VARNOK_SHARED_TESTS
  pe_image_test commit_journal_test commit_faults_test app_test edit_road_test menu_test pages_test
  prompt_test scripted_platform_test input_events_test tables_layout_test template_test rules_import_test)
