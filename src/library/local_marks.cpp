// A pull's scripts with the panel's favourite marks and hand-made order carried over.
#include "library/local_marks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace library {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// Where a cloud id stood in the panel's list, and what the script there held.
struct LocalPlace {
  size_t at = 0;
  std::string_view sub_cat;
  bool fav = false;
};

}  // namespace

std::vector<ReplyTemplate> keep_local_marks(const std::vector<ReplyTemplate>& current,
                                            std::vector<ReplyTemplate> pulled) {
  std::unordered_map<int64_t, LocalPlace> places;
  places.reserve(current.size());
  for (size_t i = 0; i < current.size(); ++i) {
    const ReplyTemplate& t = current[i];
    if (t._cloudId) places.try_emplace(*t._cloudId, LocalPlace{i, t.subCat, t.fav});
  }

  const size_t n = pulled.size();
  std::vector<size_t> known_at(n, kNone);  // the place in `current` of a known script
  std::unordered_set<int64_t> claimed;
  for (size_t j = 0; j < n; ++j) {
    ReplyTemplate& t = pulled[j];
    if (!t._cloudId) continue;
    const auto it = places.find(*t._cloudId);
    if (it == places.end()) continue;
    t.fav = it->second.fav;
    if (it->second.sub_cat == t.subCat && claimed.insert(*t._cloudId).second) known_at[j] = it->second.at;
  }

  // Walking the pull backwards, every script that is not known joins the front of the list of the
  // known script of its category met last, so each list ends up in the pull's order.
  std::vector<size_t> first_before(n, kNone);  // per known script: the first script going before it
  std::vector<size_t> next_in_list(n, kNone);
  size_t first_at_end = kNone;
  std::unordered_map<std::string_view, size_t> following_known;
  for (size_t j = n; j-- > 0;) {
    const std::string_view sub_cat = pulled[j].subCat;
    if (known_at[j] != kNone) {
      following_known[sub_cat] = j;
      continue;
    }
    const auto anchor = following_known.find(sub_cat);
    size_t& head = anchor == following_known.end() ? first_at_end : first_before[anchor->second];
    next_in_list[j] = head;
    head = j;
  }

  std::vector<size_t> known;
  for (size_t j = 0; j < n; ++j)
    if (known_at[j] != kNone) known.push_back(j);
  std::sort(known.begin(), known.end(), [&](size_t a, size_t b) { return known_at[a] < known_at[b]; });

  std::vector<ReplyTemplate> out;
  out.reserve(n);
  for (size_t j : known) {
    for (size_t i = first_before[j]; i != kNone; i = next_in_list[i]) out.push_back(std::move(pulled[i]));
    out.push_back(std::move(pulled[j]));
  }
  for (size_t i = first_at_end; i != kNone; i = next_in_list[i]) out.push_back(std::move(pulled[i]));
  return out;
}

}  // namespace library
