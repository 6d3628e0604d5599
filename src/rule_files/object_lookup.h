// The objects and fields of the rules files found by name: a section's object, exactly or
// by a near miss, a key's field, and how messages name them.
#pragma once

#include <string>
#include <string_view>

#include "rule_files/import_report.h"
#include "rules/fields.h"

constexpr int ObjectCount = InfantryCount + VehicleCount + BuildingCount;
// The object's place among all ObjectCount, in table order from 0.
int ObjectNumber(const ObjectRef& object);
// The object at that place.
ObjectRef ObjectAt(int number);
// The object whose section name this is (any case), or false.
bool FindObject(std::string_view section, ObjectRef& object);
// The object whose section name a misspelt section name is nearest, if one is near enough.
bool NearestObject(std::string_view section, ObjectRef& object);
// The field of category under key (any case), or nullptr.
const RecordField* FindField(std::string_view key, Category category);

// The category's word with its article: "an infantry", "a vehicle".
std::string ArticleWord(Category category);
// "[DOG]"
std::string Bracketed(const ObjectRef& object);
