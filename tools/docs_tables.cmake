# The tables of docs/rules-files.md, made from the program's own tables:
#   cmake --build build --target docs-tables   (writes them anew where they differ)
add_executable(docs_tables_tool ${CMAKE_CURRENT_LIST_DIR}/docs_tables.cpp)
target_link_libraries(docs_tables_tool PRIVATE varnok_core varnok_platform_scripted)
target_compile_options(docs_tables_tool PRIVATE ${VARNOK_WARNINGS})
add_custom_target(docs-tables
  COMMAND docs_tables_tool --write ${CMAKE_SOURCE_DIR}/docs/rules-files.md
  DEPENDS docs_tables_tool
  COMMENT "Writing the tables of docs/rules-files.md" VERBATIM)
