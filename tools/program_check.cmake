# The release script's last check of each packed program file (host build only).
add_executable(program_check ${CMAKE_CURRENT_LIST_DIR}/program_check.cpp)
target_link_libraries(program_check PRIVATE varnok_core)
target_compile_options(program_check PRIVATE ${VARNOK_WARNINGS})
