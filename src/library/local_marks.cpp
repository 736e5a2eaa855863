// A pull's scripts with the panel's favourite marks and hand-made order carried over.
#include "library/local_marks.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace library {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

}  // namespace

std::vector<ReplyTemplate> keep_local_marks(const std::vector<ReplyTemplate>& current,
                                            std::vector<ReplyTemplate> pulled) {
  std::unordered_map<int64_t, size_t> places;  // cloud id -> its first place in `current`
  places.reserve(current.size());
  for (size_t i = 0; i < current.size(); ++i)
    if (current[i]._cloudId) places.try_emplace(*current[i]._cloudId, i);

  const size_t n = pulled.size();
  std::vector<size_t> pulled_at(current.size(), kNone);  // per place in `current`: the known script there
  std::vector<bool> known(n, false);
  for (size_t j = 0; j < n; ++j) {
    ReplyTemplate& t = pulled[j];
    if (!t._cloudId) continue;
    const auto it = places.find(*t._cloudId);
    if (it == places.end()) continue;
    const ReplyTemplate& local = current[it->second];
    t.fav = local.fav;
    if (local.subCat == t.subCat && pulled_at[it->second] == kNone) {
      pulled_at[it->second] = j;
      known[j] = true;
    }
  }

  // Walking the pull backwards, every script that is not known joins the front of the list of the
  // known script of its category met last, so each list ends up in the pull's order.
  std::vector<size_t> first_before(n, kNone);  // per known script: the first script going before it
  std::vector<size_t> following(n, kNone);
  size_t first_at_end = kNone;
  std::unordered_map<std::string_view, size_t> following_known;
  for (size_t j = n; j-- > 0;) {
    const std::string_view sub_cat = pulled[j].subCat;
    if (known[j]) {
      following_known[sub_cat] = j;
      continue;
    }
    const auto anchor = following_known.find(sub_cat);
    size_t& head = anchor == following_known.end() ? first_at_end : first_before[anchor->second];
    following[j] = head;
    head = j;
  }

  std::vector<ReplyTemplate> out;
  out.reserve(n);
  for (const size_t j : pulled_at) {
    if (j == kNone) continue;
    for (size_t i = first_before[j]; i != kNone; i = following[i]) out.push_back(std::move(pulled[i]));
    out.push_back(std::move(pulled[j]));
  }
  for (size_t i = first_at_end; i != kNone; i = following[i]) out.push_back(std::move(pulled[i]));
  return out;
}

}  // namespace library
