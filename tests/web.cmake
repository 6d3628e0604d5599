# The web page of tools/build-web.sh in Debian's headless Chromium, driven as a user drives
# it (clicks, holds, keys, taps, the bar): its frames and downloads against the native
# program's on the same input, the storage across a reload, the file input and the boxes.
# test.sh names the page's folder; without it there is no test.
set(VARNOK_WEB_SITE "" CACHE PATH "Folder of the built web page for the browser tests (empty: none)")
if(VARNOK_WEB_SITE AND TARGET screenshots_tool)
  add_executable(native_run ${CMAKE_CURRENT_SOURCE_DIR}/web/native_run.cpp)
  target_link_libraries(native_run PRIVATE varnok_testsupport)
  target_compile_options(native_run PRIVATE ${VARNOK_WARNINGS})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(case Frames SaveAndReload FileInput DropRefusal SwitchThreeClicks ValueClicksAndHold MorePages
               TwoSaves Defaults Keypad TapEntry TabToTheBar LeavingWithEdits WithoutIndexedDB
               FailedSave Conventions)
    add_test(NAME WebPage.${case}
      COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/web/web_page_test.py ${case}
        --site ${VARNOK_WEB_SITE} --program ${CMAKE_BINARY_DIR}/varnok
        --screenshots $<TARGET_FILE:screenshots_tool> --native-run $<TARGET_FILE:native_run>)
    set_tests_properties(WebPage.${case} PROPERTIES TIMEOUT 180 LABELS web)
    # The page's boxes are the page's own: the tests that show them leave the variable out.
    if(NOT case MATCHES "^(DropRefusal|LeavingWithEdits|FailedSave|Defaults)$")
      set_tests_properties(WebPage.${case} PROPERTIES ENVIRONMENT "VARNOK_NO_DIALOG=1")
    endif()
  endforeach()
endif()
