# The web page of tools/build-web.sh in Debian's headless Chromium: its frames against the
# native program's, a typed value's Save against the native Save, the storage across a
# reload and the file input. test.sh names the page's folder; without it there is no test.
set(VARNOK_WEB_SITE "" CACHE PATH "Folder of the built web page for the browser tests (empty: none)")
if(VARNOK_WEB_SITE AND TARGET screenshots_tool)
  add_executable(native_edit ${CMAKE_CURRENT_SOURCE_DIR}/web/native_edit.cpp)
  target_link_libraries(native_edit PRIVATE varnok_testsupport)
  target_compile_options(native_edit PRIVATE ${VARNOK_WARNINGS})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(case Frames SaveAndReload FileInput DropRefusal)
    add_test(NAME WebPage.${case}
      COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/web/web_page_test.py ${case}
        --site ${VARNOK_WEB_SITE} --program ${CMAKE_BINARY_DIR}/varnok
        --screenshots $<TARGET_FILE:screenshots_tool> --native-edit $<TARGET_FILE:native_edit>)
    set_tests_properties(WebPage.${case} PROPERTIES TIMEOUT 180 LABELS web)
    # The page's box is the browser's own: only the refusal test shows it.
    if(NOT case STREQUAL "DropRefusal")
      set_tests_properties(WebPage.${case} PROPERTIES ENVIRONMENT "VARNOK_NO_DIALOG=1")
    endif()
  endforeach()
endif()
