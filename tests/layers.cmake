# The layer check of the build: the tree as it is passes, and an include planted in a
# copy of it that points up (the rule tables reaching the store) or sideways (the SDL host
# reaching the scripted platform) fails it, named by file and folder.
add_test(NAME LayerCheck.RefusesIncludesThatPointUp
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src -DLAYERS=${VARNOK_LAYERS_FILE}
    -DCHECK=${CMAKE_SOURCE_DIR}/tools/layers/check_layers.cmake -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layers_planted
    -P ${CMAKE_CURRENT_SOURCE_DIR}/layers/planted_include.cmake)
