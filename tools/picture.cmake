# The title picture: drawn by title_art, encoded by picture_encode, and appended to the
# linked image by append_picture to make the program file `varnok` (target `program`).
# The target has a name of its own: a target named like its output file is a rule that
# never holds with make, and every build would re-make the program file.
# A cross build runs the tools of a host build (VARNOK_HOST_TOOLS, their directory).
foreach(tool title_art picture_encode append_picture)
  if(CMAKE_CROSSCOMPILING)
    add_executable(${tool} IMPORTED)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${VARNOK_HOST_TOOLS}/${tool})
  else()
    add_executable(${tool} ${CMAKE_CURRENT_LIST_DIR}/${tool}.cpp)
    target_compile_options(${tool} PRIVATE ${VARNOK_WARNINGS})
  endif()
endforeach()
# It reads the image end of the program file it replaces, with the editor's own code.
# The palette the encoder writes is the one the tests expect (varnok_title_palette).
if(NOT CMAKE_CROSSCOMPILING)
  target_link_libraries(append_picture PRIVATE varnok_core)
  add_library(varnok_title_palette STATIC ${CMAKE_CURRENT_LIST_DIR}/title_palette.cpp)
  target_include_directories(varnok_title_palette PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(varnok_title_palette PRIVATE ${VARNOK_WARNINGS})
  target_link_libraries(picture_encode PRIVATE varnok_title_palette)
  target_include_directories(picture_encode PRIVATE ${CMAKE_SOURCE_DIR}/src)
endif()

set(VARNOK_TITLE_INDICES ${CMAKE_BINARY_DIR}/title.idx)
set(VARNOK_TITLE_PICTURE ${CMAKE_BINARY_DIR}/title.orb)
set(VARNOK_PROGRAM ${CMAKE_BINARY_DIR}/varnok${CMAKE_EXECUTABLE_SUFFIX})

add_custom_command(OUTPUT ${VARNOK_TITLE_INDICES}
  COMMAND title_art ${VARNOK_TITLE_INDICES}
  DEPENDS title_art
  COMMENT "Drawing the title picture" VERBATIM)
add_custom_command(OUTPUT ${VARNOK_TITLE_PICTURE}
  COMMAND picture_encode ${VARNOK_TITLE_INDICES} ${VARNOK_TITLE_PICTURE}
  DEPENDS picture_encode ${VARNOK_TITLE_INDICES}
  COMMENT "Encoding the title picture" VERBATIM)
# Re-made only when the image, the picture or the tool changed; what a Save stored behind
# the picture of the old program file is carried over.
add_custom_command(OUTPUT ${VARNOK_PROGRAM}
  COMMAND append_picture $<TARGET_FILE:varnok_image> ${VARNOK_TITLE_PICTURE} ${VARNOK_PROGRAM}
  DEPENDS append_picture varnok_image ${VARNOK_TITLE_PICTURE}
  COMMENT "Appending the title picture to the program file" VERBATIM)
add_custom_target(program ALL DEPENDS ${VARNOK_PROGRAM})
