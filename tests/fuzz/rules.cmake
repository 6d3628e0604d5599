# Fuzzing the RULES.INI and spreadsheet readers, built from their sources with the fuzzer
# and sanitizers.
set(RULES_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer)
# The readers are all of rule_files and rules, over base's file layer.
file(GLOB RULES_READER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/rule_files/*.cpp
  ${CMAKE_SOURCE_DIR}/src/rules/*.cpp)
list(APPEND RULES_READER_SOURCES
  ${CMAKE_SOURCE_DIR}/src/base/files_posix.cpp ${CMAKE_SOURCE_DIR}/src/base/files_common.cpp
  ${CMAKE_SOURCE_DIR}/src/base/commit.cpp ${CMAKE_SOURCE_DIR}/src/base/runtime_error.cpp)
add_executable(rules_fuzz ${CMAKE_CURRENT_LIST_DIR}/rules_fuzz.cpp ${RULES_READER_SOURCES})
target_include_directories(rules_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(rules_fuzz PRIVATE ${RULES_FUZZ_FLAGS} ${VARNOK_WARNINGS})
target_link_options(rules_fuzz PRIVATE ${RULES_FUZZ_FLAGS})

add_executable(rules_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/rules_fuzz_seeds.cpp ${RULES_READER_SOURCES})
target_include_directories(rules_fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR}/src)
set(RULES_FUZZ_SEEDS ${CMAKE_CURRENT_BINARY_DIR}/rules_seeds)
set(RULES_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/rules_corpus)
file(MAKE_DIRECTORY ${RULES_FUZZ_SEEDS} ${RULES_FUZZ_CORPUS})
add_custom_command(OUTPUT ${RULES_FUZZ_SEEDS}/rules.ini
  COMMAND rules_fuzz_seeds ${RULES_FUZZ_SEEDS}
  DEPENDS rules_fuzz_seeds
  COMMENT "Writing the readers' fuzz seeds" VERBATIM)
add_custom_target(rules_fuzz_seed_files ALL DEPENDS ${RULES_FUZZ_SEEDS}/rules.ini)

# About a minute on inputs of up to 64 KiB: enough for a long header or many sections;
# the memory limit catches a reader whose memory grows faster than its input.
add_test(NAME rules_fuzz
  COMMAND rules_fuzz -max_total_time=60 -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    ${RULES_FUZZ_CORPUS} ${RULES_FUZZ_SEEDS})
set_tests_properties(rules_fuzz PROPERTIES LABELS fuzz TIMEOUT 240)
