#include "rules/words.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* Blanks = " \t";

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(Blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(Blanks);
  return text.substr(first, last - first + 1);
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i], y = b[i];
    if (x != y && (x | 0x20) != (y | 0x20)) return false;
    if (x != y && ((x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
  }
  return true;
}

int WordDistance(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; };
  // Three rows of the table suffice for the swap of two letters; short words need no heap.
  constexpr size_t Short = 64;
  int rows[3][Short + 1];
  std::vector<int> heap;
  int *before = rows[0], *last = rows[1], *row = rows[2];
  if (b.size() > Short) {
    heap.resize(3 * (b.size() + 1));
    before = heap.data();
    last = before + b.size() + 1;
    row = last + b.size() + 1;
  }
  for (size_t j = 0; j <= b.size(); ++j) last[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

// Within two edits, and fewer edits than the name has letters ("AI" is not a misspelt "E1").
// Words whose lengths differ by more than two are never within two edits.
int NearDistance(std::string_view word, std::string_view name) {
  const size_t apart = word.size() > name.size() ? word.size() - name.size() : name.size() - word.size();
  if (apart > 2) return -1;
  const int distance = WordDistance(word, name);
  return distance <= 2 && distance < static_cast<int>(name.size()) ? distance : -1;
}

bool NearEnough(std::string_view word, std::string_view name) { return NearDistance(word, name) >= 0; }

std::string Excerpt(std::string_view text) {
  // Counted in characters: a UTF-8 sequence is not cut; a byte that continues no sequence
  // is a character of its own.
  size_t chars = 0, end = 0, cut = 0;
  int pending = 0;  // continuation bytes the last lead byte still owns
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80 && pending > 0) {
      --pending;
      continue;
    }
    pending = c >= 0xF0 && c <= 0xF7 ? 3 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xC0 && c <= 0xDF ? 1 : 0;
    if (chars == ExcerptChars - 3) cut = i;
    if (++chars > ExcerptChars) {
      end = cut;
      break;
    }
  }
  if (chars <= ExcerptChars) return std::string(text);
  return std::string(text.substr(0, end)) + "...";
}
