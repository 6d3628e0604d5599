/*
 * Turns section names, keys and table places into objects and fields by scanning the rules tables
 * in order. Name and key lists are built on first use and kept for later calls. Exact and near
 * lookups share one name list, so both go through the objects in the same order as the numbering.
 */
#include "rule_files/object_lookup.h"

#include <algorithm>
#include <array>
#include <vector>

#include "rules/words.h"

// The counts of the categories before the object's own are added up; index runs from 1, hence the
// - 1.
int ObjectNumber(const ObjectRef& object) {
  int base = 0;
  for (Category category : AllCategories) {
    if (category == object.category) return base + object.index - 1;
    base += InfoOf(category).count;
  }
  return 0;
}

ObjectRef ObjectAt(int number) {
  // Undoes ObjectNumber: with 10 objects in the first category, number 12 becomes 2 in the second,
  // so index 3. A number past the last object gives infantry 1.
  for (Category category : AllCategories) {
    if (number < InfoOf(category).count) return {category, number + 1};
    number -= InfoOf(category).count;
  }
  return {Category::Infantry, 1};
}

namespace {

struct NamedObject {
  std::string_view name;
  ObjectRef object;
};

const std::array<NamedObject, ObjectCount>& ObjectNames() {
  static const std::array<NamedObject, ObjectCount> names = [] {
    std::array<NamedObject, ObjectCount> all{};
    size_t n = 0;
    // The category counts together must not exceed ObjectCount, the size of the array.
    for (Category category : AllCategories)
      for (int i = 1; i <= InfoOf(category).count; ++i) all[n++] = {SectionName(category, i), {category, i}};
    return all;
  }();
  return names;
}

const std::vector<std::string_view>& FieldKeys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> all;
    for (const RecordField& field : RecordFields) all.push_back(field.key);
    return all;
  }();
  return keys;
}

size_t LongestObjectName() {
  static const size_t longest = [] {
    size_t n = 0;
    for (const NamedObject& named : ObjectNames()) n = std::max(n, named.name.size());
    return n;
  }();
  return longest;
}

}  // namespace

bool NearestObject(std::string_view section, ObjectRef& object) {
  if (section.size() > LongestObjectName() + 2) return false;
  // Only distances 0 to 2 count as near. A tie keeps the earlier object, and object stays
  // untouched when nothing is near.
  int best = 3;
  for (const NamedObject& named : ObjectNames()) {
    const int distance = NearDistance(section, named.name);
    if (distance >= 0 && distance < best) {
      best = distance;
      object = named.object;
    }
  }
  return best < 3;
}

bool FindObject(std::string_view section, ObjectRef& object) {
  if (section.size() > LongestObjectName()) return false;
  for (const NamedObject& named : ObjectNames())
    if (SameWord(section, named.name)) {
      object = named.object;
      return true;
    }
  return false;
}

const RecordField* FindField(std::string_view key, Category category) {
  const auto& keys = FieldKeys();
  // Keys stand in RecordFields order, so f serves both. A matching key that the category lacks
  // does not end the search.
  for (size_t f = 0; f < keys.size(); ++f)
    if (SameWord(key, keys[f]) && HasField(RecordFields[f], category)) return &RecordFields[f];
  return nullptr;
}

std::string Bracketed(const ObjectRef& object) {
  std::string text = "[";
  text += SectionName(object.category, object.index);
  text += ']';
  return text;
}

std::string ArticleWord(Category category) {
  const std::string word = InfoOf(category).word;
  return (std::string_view("aeiou").find(word[0]) != std::string_view::npos ? "an " : "a ") + word;
}
