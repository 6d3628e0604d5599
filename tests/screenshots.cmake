# The scripted walk behind the README's pictures must still reach every screen it names.
if(TARGET screenshots_tool)
  add_test(NAME Screenshots.EveryScreenIsReached
    COMMAND screenshots_tool ${CMAKE_BINARY_DIR}/varnok ${CMAKE_BINARY_DIR}/screenshots-check)
  set_tests_properties(Screenshots.EveryScreenIsReached PROPERTIES TIMEOUT 120)
endif()
