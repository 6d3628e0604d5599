# The Windows icon file, drawn from the program's own icon picture by icon_encode. A cross
# build runs the tool of a host build (VARNOK_HOST_TOOLS, as for the picture tools); the
# Windows resources of the top directory use it.
if(CMAKE_CROSSCOMPILING)
  add_executable(icon_encode IMPORTED GLOBAL)
  set_target_properties(icon_encode PROPERTIES IMPORTED_LOCATION ${VARNOK_HOST_TOOLS}/icon_encode)
else()
  add_executable(icon_encode ${CMAKE_CURRENT_LIST_DIR}/icon_encode.cpp)
  target_link_libraries(icon_encode PRIVATE varnok_screen)
  target_compile_options(icon_encode PRIVATE ${VARNOK_WARNINGS})
endif()
