// The library pull: paging, the reading of each server member and the two mappings.
#include "library/library_pull.h"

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

PullResult pull_library(const PanelRequest& request, int64_t page_cap) {
  LibraryLists lists;
  for (int64_t page = 1;; ++page) {
    if (page > page_cap)
      return "云端话术超过 " + std::to_string(page_cap) + " 页，已停止同步，本地话术保持不变";
    cloud::ApiResult answer = request("GET", replies_page_path(page), std::nullopt);
    if (!answer.ok) return std::move(answer.error);
    const json& data = answer.data;
    const json* list = nullptr;
    if (data.is_object()) {
      const auto it = data.find("list");
      if (it != data.end() && it->is_array()) list = &*it;
    }
    const int64_t total = int_member(data, "total").value_or(0);
    if (list)
      for (const json& reply : *list) lists.templates.push_back(reply_from_cloud(reply));
    const bool empty_page = !list || list->empty();
    if (empty_page || total <= 0 || lists.templates.size() >= static_cast<uint64_t>(total)) break;
  }

  // Without its categories a library would orphan every script and be written to the file as
  // such, so a failed category request fails the pull like a failed page.
  cloud::ApiResult categories = request("GET", "/categories", std::nullopt);
  if (!categories.ok) return std::move(categories.error);
  if (categories.data.is_array())
    for (const json& category : categories.data) lists.sub_cats.push_back(category_from_cloud(category));
  lists.groups = default_nav_groups();
  return lists;
}

}  // namespace library
