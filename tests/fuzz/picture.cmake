# Fuzzing the title picture decoder, built from its source with the fuzzer and sanitizers.
find_package(GIF REQUIRED)
set(PICTURE_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer)
add_executable(picture_fuzz ${CMAKE_CURRENT_LIST_DIR}/picture_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/screen/picture.cpp ${CMAKE_SOURCE_DIR}/src/base/files_posix.cpp
  ${CMAKE_SOURCE_DIR}/src/base/files_common.cpp)
target_include_directories(picture_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(picture_fuzz PRIVATE ${PICTURE_FUZZ_FLAGS} ${VARNOK_WARNINGS})
target_link_options(picture_fuzz PRIVATE ${PICTURE_FUZZ_FLAGS})

# Seeds: the built title picture and streams written by the reference library.
add_executable(picture_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/picture_fuzz_seeds.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/gif_streams.cpp)
target_include_directories(picture_fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(picture_fuzz_seeds PRIVATE GIF::GIF)
set(PICTURE_FUZZ_SEEDS ${CMAKE_CURRENT_BINARY_DIR}/picture_seeds)
set(PICTURE_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/picture_corpus)
file(MAKE_DIRECTORY ${PICTURE_FUZZ_SEEDS} ${PICTURE_FUZZ_CORPUS})
add_custom_command(OUTPUT ${PICTURE_FUZZ_SEEDS}/title
  COMMAND picture_fuzz_seeds ${PICTURE_FUZZ_SEEDS} ${CMAKE_BINARY_DIR}/title.orb
  DEPENDS picture_fuzz_seeds ${CMAKE_BINARY_DIR}/title.orb
  COMMENT "Writing the picture fuzz seeds" VERBATIM)
add_custom_target(picture_fuzz_seed_files ALL DEPENDS ${PICTURE_FUZZ_SEEDS}/title)
add_dependencies(picture_fuzz_seed_files program)

# A bounded run of about a minute on inputs of up to 4 KiB (quick mutations; the whole
# picture is checked by the unit tests); new inputs collect in the corpus directory.
add_test(NAME picture_fuzz
  COMMAND picture_fuzz -max_total_time=60 -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    ${PICTURE_FUZZ_CORPUS} ${PICTURE_FUZZ_SEEDS})
set_tests_properties(picture_fuzz PROPERTIES LABELS fuzz TIMEOUT 240)
