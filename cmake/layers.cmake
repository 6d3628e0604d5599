# Each folder of src/ is a library that links only the layers below it; varnok_layer
# writes the same table for check_layers.cmake, which fails the build on any include that
# reaches a folder or a host system not listed for the file's layer.
set(VARNOK_LAYERS_FILE ${CMAKE_BINARY_DIR}/layers.txt)
set(VARNOK_LAYERS_DIR ${CMAKE_CURRENT_LIST_DIR})
file(WRITE ${VARNOK_LAYERS_FILE} "")
add_custom_target(varnok_layers
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src -DLAYERS=${VARNOK_LAYERS_FILE}
    -P ${VARNOK_LAYERS_DIR}/check_layers.cmake
  COMMENT "Checking that every include points down" VERBATIM)

# varnok_layer_table(<folder or file> [USES <folder>...] [EXTERNAL <system>...]): the
# layer's line of the table only; every build checks all of src/, also the hosts it does
# not build. EXTERNAL names the host systems (SDL2, X11, windows, emscripten) whose
# headers the layer's own files include; the layers that use it do not inherit them.
function(varnok_layer_table folder)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "USES;EXTERNAL")
  string(REPLACE "/" "_" name "varnok_${folder}")
  set(below_here ${folder})
  foreach(use ${LAYER_USES})
    string(REPLACE "/" "_" used "varnok_${use}")
    get_property(below GLOBAL PROPERTY VARNOK_LAYER_${used})
    list(APPEND below_here ${use} ${below})
  endforeach()
  list(REMOVE_DUPLICATES below_here)
  set_property(GLOBAL PROPERTY VARNOK_LAYER_${name} ${below_here})
  set_property(GLOBAL PROPERTY VARNOK_USES_${name} ${LAYER_USES})
  string(REPLACE ";" " " line "${below_here};${LAYER_EXTERNAL}")
  string(STRIP "${line}" line)
  file(APPEND ${VARNOK_LAYERS_FILE} "${folder}: ${line}\n")
endfunction()

# varnok_layer_library(<folder> [EXCLUDE <regex>...]): the folder's library, linked to
# the libraries its table line uses.
function(varnok_layer_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "EXCLUDE")
  string(REPLACE "/" "_" name "varnok_${folder}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(pattern ${LAYER_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VARNOK_WARNINGS})
  add_dependencies(${name} varnok_layers)
  get_property(uses GLOBAL PROPERTY VARNOK_USES_${name})
  foreach(use ${uses})
    string(REPLACE "/" "_" used "varnok_${use}")
    target_link_libraries(${name} PUBLIC ${used})
  endforeach()
endfunction()

# varnok_layer(<folder> [USES <folder>...] [EXTERNAL <system>...] [EXCLUDE <regex>...])
function(varnok_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "USES;EXTERNAL;EXCLUDE")
  varnok_layer_table(${folder} USES ${LAYER_USES} EXTERNAL ${LAYER_EXTERNAL})
  varnok_layer_library(${folder} EXCLUDE ${LAYER_EXCLUDE})
endfunction()

# The check's own test: the tree as it is passes, and a copy of it with one include
# planted that the table does not allow fails it (planted_include.cmake).
function(varnok_layer_check_test)
  add_test(NAME LayerCheck.RefusesIncludesTheTableForbids
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src -DLAYERS=${VARNOK_LAYERS_FILE}
      -DCHECK=${VARNOK_LAYERS_DIR}/check_layers.cmake -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layers_planted
      -P ${VARNOK_LAYERS_DIR}/planted_include.cmake)
endfunction()
