# The layer check passes the tree as it is, and fails a copy of it with one include
# planted, named by file and folder or system: one that points up (the rule tables
# reaching the store), sideways (one host reaching another's code or system), or to a
# host system's header outside the layers whose lines name it.
#   cmake -DSOURCE_DIR=<src> -DLAYERS=<layers.txt> -DCHECK=<check_layers.cmake> -DWORK=<dir> -P planted_include.cmake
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

# file | planted header (<...> as it stands, else quoted) | what the check says
set(plants
  "rules/tables.cpp|store/settings.h|src/rules/tables.cpp: #include \"store/settings.h\" reaches store, which rules may not use"
  "hosts/sdl/sdl_window.cpp|platform/scripted/scripted_platform.h|reaches platform/scripted, which hosts/sdl may not use"
  "platform/input_events.cpp|screen/font.h|reaches screen, which platform may not use"
  "platform/platform.cpp|hosts/core/host_core.h|reaches hosts/core, which platform may not use"
  "hosts/core/host_core.cpp|app/app.h|reaches app, which hosts/core may not use"
  "hosts/web/web_platform.cpp|hosts/sdl/sdl_window.h|reaches hosts/sdl, which hosts/web may not use"
  "editor/menu.cpp|<SDL2/SDL.h>|src/editor/menu.cpp: #include <SDL2/SDL.h> reaches SDL2, which editor may not use"
  "rules/tables.cpp|<SDL.h>|reaches SDL2, which rules may not use"
  "editor/pages.cpp|SDL_events.h|reaches SDL2, which editor may not use"
  "platform/input_events.cpp|<SDL2/SDL_events.h>|reaches SDL2, which platform may not use"
  "store/settings.cpp|<windows.h>|src/store/settings.cpp: #include <windows.h> reaches windows, which store may not use"
  "base/commit.cpp|<windows.h>|reaches windows, which base may not use"
  "rule_files/csv.cpp|<Windows.h>|reaches windows, which rule_files may not use"
  "screen/font.cpp|<X11/Xlib.h>|reaches X11, which screen may not use"
  "app/app.cpp|<emscripten.h>|reaches emscripten, which app may not use"
  "editor/menu.cpp|<emscripten/html5.h>|reaches emscripten, which editor may not use"
  "hosts/sdl/sdl_window.cpp|<emscripten.h>|reaches emscripten, which hosts/sdl may not use"
  "hosts/web/web_page.cpp|<windows.h>|reaches windows, which hosts/web may not use"
  "hosts/core/host_core.cpp|<X11/Xlib.h>|reaches X11, which hosts/core may not use"
  "hosts/sdl/main.cpp|<X11/Xlib.h>|reaches X11, which hosts/sdl/main.cpp may not use"
  "base/files_windows.cpp|<SDL2/SDL.h>|reaches SDL2, which base/files_windows.cpp may not use")
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE_DIR}/ DESTINATION ${WORK})
foreach(plant ${plants})
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 file)
  list(GET parts 1 header)
  list(GET parts 2 expected)
  if(NOT EXISTS ${WORK}/${file})
    message(FATAL_ERROR "no ${file} to plant ${header} in")
  endif()
  file(READ ${WORK}/${file} text)
  if(header MATCHES "^<")
    file(WRITE ${WORK}/${file} "#include ${header}\n${text}")
  else()
    file(WRITE ${WORK}/${file} "#include \"${header}\"\n${text}")
  endif()
  string(REPLACE "." "\\." expected "${expected}")
  run_check(${WORK} FALSE "${expected}")
  file(WRITE ${WORK}/${file} "${text}")
endforeach()
file(REMOVE_RECURSE ${WORK})
