# cmake -DSOURCE_DIR=<src> -DLAYERS=<layers.txt> -DCHECK=<check_layers.cmake> -DWORK=<dir> -P planted_include.cmake
function(run_check source expect_pass expected_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${source} -DLAYERS=${LAYERS} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_pass AND NOT result EQUAL 0)
    message(FATAL_ERROR "the check refused ${source}:\n${err}")
  endif()
  if(NOT expect_pass AND result EQUAL 0)
    message(FATAL_ERROR "the check passed ${source} with ${expected_text}")
  endif()
  if(NOT expect_pass AND NOT err MATCHES "${expected_text}")
    message(FATAL_ERROR "the check's words miss \"${expected_text}\":\n${err}")
  endif()
endfunction()

run_check(${SOURCE_DIR} TRUE "")

set(plants
  "rules/tables.cpp|store/settings.h|src/rules/tables.cpp: #include \"store/settings.h\" reaches store, which rules may not use"
  "hosts/sdl/sdl_window.cpp|platform/scripted/scripted_platform.h|reaches platform/scripted, which hosts/sdl may not use"
  "editor/menu.cpp|<SDL2/SDL.h>|reaches SDL2, which editor may not use"
  "platform/input_events.cpp|screen/font.h|reaches screen, which platform may not use"
  "platform/platform.cpp|hosts/core/host_core.h|reaches hosts/core, which platform may not use"
  "hosts/core/host_core.cpp|app/app.h|reaches app, which hosts/core may not use"
  "hosts/web/web_platform.cpp|hosts/sdl/sdl_window.h|reaches hosts/sdl, which hosts/web may not use")
foreach(plant ${plants})
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 file)
  list(GET parts 1 header)
  list(GET parts 2 expected)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${SOURCE_DIR}/ DESTINATION ${WORK})
  file(READ ${WORK}/${file} text)
  if(header MATCHES "^<")
    file(WRITE ${WORK}/${file} "#include ${header}\n${text}")
  else()
    file(WRITE ${WORK}/${file} "#include \"${header}\"\n${text}")
  endif()
  string(REPLACE "." "\\." expected "${expected}")
  run_check(${WORK} FALSE "${expected}")
endforeach()
file(REMOVE_RECURSE ${WORK})
