# The pages a reader meets: the rules-files page's tables are the program's, the README
# stays a front door, and every relative link of the README and docs/ leads to a file.
add_test(NAME Docs.TheRulesFilesTablesAreTheProgramsTables
  COMMAND docs_tables_tool --check ${CMAKE_SOURCE_DIR}/docs/rules-files.md)
add_test(NAME Docs.TheReadmeIsAFrontDoorAndEveryLinkLeadsSomewhere
  COMMAND docs_tables_tool --front-door ${CMAKE_SOURCE_DIR})
