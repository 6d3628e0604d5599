# A rebuild of the program file keeps a saved settings block, and a build with nothing
# changed does not touch it: a private build of a copy of the sources, once per generator;
# slow, as each builds the whole program.
find_program(VARNOK_NINJA ninja)
set(VARNOK_REBUILD_GENERATORS "Unix Makefiles")
if(VARNOK_NINJA)
  list(APPEND VARNOK_REBUILD_GENERATORS Ninja)
endif()
foreach(generator ${VARNOK_REBUILD_GENERATORS})
  string(REPLACE " " "" name "${generator}")
  add_test(NAME Rebuild.KeepsSavedSettings.${name}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/rebuild_keeps_settings.sh ${CMAKE_SOURCE_DIR}
      "${generator}" ${CMAKE_CXX_COMPILER} ${CMAKE_C_COMPILER})
  set_tests_properties(Rebuild.KeepsSavedSettings.${name} PROPERTIES TIMEOUT 900 LABELS slow)
endforeach()
