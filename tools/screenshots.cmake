# The README's pictures of the program's screens, taken from a scripted run of the
# program itself:  cmake --build build --target screenshots   (writes docs/*.png)
pkg_check_modules(VARNOK_SHOT_PNG IMPORTED_TARGET libpng)
if(VARNOK_SHOT_PNG_FOUND)
  add_executable(screenshots_tool ${CMAKE_CURRENT_LIST_DIR}/screenshots.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/scripted_run.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/frame_png.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/files.cpp)
  target_include_directories(screenshots_tool PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(screenshots_tool PRIVATE varnok_core varnok_platform_scripted PkgConfig::VARNOK_SHOT_PNG)
  target_compile_options(screenshots_tool PRIVATE ${VARNOK_WARNINGS})
  target_compile_definitions(screenshots_tool PRIVATE
    VARNOK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VARNOK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_custom_target(screenshots
    COMMAND screenshots_tool ${CMAKE_BINARY_DIR}/varnok ${CMAKE_SOURCE_DIR}/docs
    DEPENDS screenshots_tool program
    COMMENT "Writing the screen pictures into docs/" VERBATIM)
else()
  message(STATUS "libpng not found: no target screenshots")
endif()
