// The library pull: paging, the checks that it holds one whole state of the library, the reading
// of each server member and the two mappings.
#include "library/library_pull.h"

#include <algorithm>

#include "cloud/api_envelope.h"
#include "common/json_text.h"

namespace library {

namespace {

using nlohmann::json;

std::optional<int64_t> int_member(const json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  return it == object.end() ? std::nullopt : vel::json_int64(*it);
}

std::optional<std::string> text_member(const json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string replies_page_path(int64_t page) {
  return "/replies?page=" + std::to_string(page) + "&page_size=" + std::to_string(kPullPageSize);
}

ReplyTemplate reply_from_cloud(const json& reply) {
  ReplyTemplate t;
  t._cloudId = int_member(reply, "id");
  t.id = "srv_" + std::to_string(t._cloudId.value_or(0));
  t.title = text_member(reply, "title").value_or("未命名");
  t.content = text_member(reply, "content").value_or("");
  if (const auto category = int_member(reply, "category_id")) t.subCat = "cat_" + std::to_string(*category);
  return t;
}

SubCategory category_from_cloud(const json& category) {
  SubCategory c;
  c._cloudId = int_member(category, "id");
  c.id = "cat_" + std::to_string(c._cloudId.value_or(0));
  c.parentId = text_member(category, "scope") == "private" ? "group_personal" : "group_work";
  c.name = text_member(category, "name").value_or("");
  return c;
}

bool readable_reply(const json& reply) {
  if (!reply.is_object() || !int_member(reply, "id")) return false;
  for (const char* key : {"title", "content"}) {
    const auto it = reply.find(key);
    if (it != reply.end() && !it->is_string()) return false;
  }
  return true;
}

std::string malformed_page_text(int64_t page) {
  return "云端话术第 " + std::to_string(page) + " 页格式不正确，本地话术保持不变";
}

std::string unreadable_replies_text(int64_t page, size_t count) {
  return "云端话术第 " + std::to_string(page) + " 页有 " + std::to_string(count) +
         " 条无法读取，本地话术保持不变";
}

std::string incomplete_pull_text(size_t got, int64_t total) {
  return "云端话术不完整（收到 " + std::to_string(got) + " 条，共 " + std::to_string(total) +
         " 条），本地话术保持不变";
}

namespace {

// What one read of the pages gave: the scripts, or the failure and whether reading the library
// again may mend it (it changed between two page reads, or pages went missing).
struct PagesRead {
  std::vector<ReplyTemplate> templates;
  bool longer = false;  // a first look that stopped at page 1 of a longer library
};
struct PagesFailed {
  std::string text;
  bool read_again = false;
};

// Pages from 1. `first_look`: stops after page 1 when the library needs more pages.
std::variant<PagesRead, PagesFailed> read_pages(const PanelRequest& request, int64_t page_cap, bool first_look) {
  PagesRead got;
  std::optional<int64_t> total;
  for (int64_t page = 1;; ++page) {
    if (page > page_cap)
      return PagesFailed{"云端话术超过 " + std::to_string(page_cap) + " 页，已停止同步，本地话术保持不变"};
    cloud::ApiResult answer = request("GET", replies_page_path(page), std::nullopt);
    if (!answer.ok) return PagesFailed{std::move(answer.error)};
    const json& data = answer.data;
    const auto list = data.is_object() ? data.find("list") : data.end();
    const std::optional<int64_t> page_total = int_member(data, "total");
    if (!data.is_object() || list == data.end() || !list->is_array() || !page_total || *page_total < 0)
      return PagesFailed{malformed_page_text(page)};
    const auto unreadable =
        std::count_if(list->begin(), list->end(), [](const json& r) { return !readable_reply(r); });
    if (unreadable > 0) return PagesFailed{unreadable_replies_text(page, static_cast<size_t>(unreadable))};
    if (total && *total != *page_total) return PagesFailed{std::string(kShiftedPullText), true};
    total = page_total;
    for (const json& reply : *list) got.templates.push_back(reply_from_cloud(reply));
    if (list->empty() || got.templates.size() >= static_cast<uint64_t>(*total)) break;
    if (first_look) {
      got.longer = true;
      return got;
    }
  }
  if (got.templates.size() > static_cast<uint64_t>(*total)) return PagesFailed{std::string(kShiftedPullText), true};
  if (got.templates.size() < static_cast<uint64_t>(*total))
    return PagesFailed{incomplete_pull_text(got.templates.size(), *total), true};
  return got;
}

// The library's version, or none when it cannot be read: then only the pages themselves can
// show a change.
std::optional<std::string> library_version(const PanelRequest& request) {
  const cloud::ApiResult answer = request("GET", "/replies/version", std::nullopt);
  if (!answer.ok) return std::nullopt;
  return text_member(answer.data, "v");
}

}  // namespace

PullResult pull_library(const PanelRequest& request, int64_t page_cap) {
  bool bracketed = false;  // read between two reads of the version
  int given_up = 0;        // reads refused because the library changed under them
  for (;;) {
    const std::optional<std::string> before = bracketed ? library_version(request) : std::nullopt;
    auto pages = read_pages(request, page_cap, !bracketed);
    if (auto* failed = std::get_if<PagesFailed>(&pages)) {
      if (!failed->read_again || ++given_up >= kPullReads) return std::move(failed->text);
      bracketed = true;
      continue;
    }
    PagesRead& read = std::get<PagesRead>(pages);
    if (read.longer) {
      bracketed = true;
      continue;
    }

    // Without its categories a library would orphan every script and be written to the file as
    // such, so a failed category request fails the pull like a failed page.
    cloud::ApiResult categories = request("GET", "/categories", std::nullopt);
    if (!categories.ok) return std::move(categories.error);
    if (bracketed) {
      const std::optional<std::string> after = library_version(request);
      if (before && after && *before != *after) {
        if (++given_up >= kPullReads) return std::string(kShiftedPullText);
        continue;
      }
    }
    LibraryLists lists;
    lists.templates = std::move(read.templates);
    if (categories.data.is_array())
      for (const json& category : categories.data) lists.sub_cats.push_back(category_from_cloud(category));
    lists.groups = default_nav_groups();
    return lists;
  }
}

}  // namespace library
