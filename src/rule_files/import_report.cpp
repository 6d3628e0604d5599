/*
 * Keeps the first problems in words and counts the rest.
 */
#include "rule_files/import_report.h"

#include <utility>

void ImportReport::Refuse(std::string problem) {
  if (problems.size() < ListedProblems)
    problems.push_back(std::move(problem));
  else
    ++moreProblems;
}
