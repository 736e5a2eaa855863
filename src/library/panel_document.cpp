// Writing and reading the data document's categories and scripts for the native panel.
#include "library/panel_document.h"

#include "common/json_text.h"
#include "common/text.h"

namespace library {

namespace {

using nlohmann::json;

json cloud_id_json(const std::optional<int64_t>& id) { return id ? json(*id) : json(nullptr); }

}  // namespace

json sub_categories_to_json(const std::vector<SubCategory>& sub_cats) {
  json out = json::array();
  for (const SubCategory& c : sub_cats)
    out.push_back({{"_cloudId", cloud_id_json(c._cloudId)}, {"id", c.id}, {"name", c.name}, {"parentId", c.parentId}});
  return out;
}

json templates_to_json(const std::vector<ReplyTemplate>& templates) {
  json out = json::array();
  for (const ReplyTemplate& t : templates) {
    out.push_back({{"_cloudId", cloud_id_json(t._cloudId)},
                   {"content", t.content},
                   {"fav", t.fav},
                   {"id", t.id},
                   {"subCat", t.subCat},
                   {"title", t.title}});
  }
  return out;
}

std::string panel_document_text(const std::vector<SubCategory>& sub_cats, const std::vector<ReplyTemplate>& templates) {
  // The document's groups are fixed: the panel's own groups are always the two built-in ones.
  json groups = json::array();
  for (const NavGroup& g : default_nav_groups())
    groups.push_back({{"builtin", true}, {"icon", g.icon}, {"id", g.id}, {"name", g.name}, {"type", g.type}});
  const json doc = {{"deviceId", "pc_native"},
                    {"groups", std::move(groups)},
                    {"schema", 3},
                    {"subCats", sub_categories_to_json(sub_cats)},
                    {"templates", templates_to_json(templates)},
                    {"tombstones", json::array()},
                    {"trash", json::array()},
                    {"updatedAt", 0}};
  // The library's json keeps object members in byte order of their keys. Text that is not UTF-8
  // (never held by the model) is replaced rather than thrown on.
  return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

std::string string_or(const json& record, const char* key, std::string fallback) {
  if (!record.is_object()) return fallback;
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::optional<int64_t> cloud_id_of(const json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto it = record.find("_cloudId");
  return it != record.end() ? vel::json_int64(*it) : std::nullopt;
}

ReplyTemplate template_of(const json& record) {
  ReplyTemplate t;
  t.id = string_or(record, "id", "");
  t._cloudId = cloud_id_of(record);
  t.title = string_or(record, "title", "未命名");
  t.content = string_or(record, "content", "");
  t.subCat = string_or(record, "subCat", "");
  if (record.is_object()) {
    const auto fav = record.find("fav");
    t.fav = fav != record.end() && fav->is_boolean() && fav->get<bool>();
  }
  return t;
}

SubCategory sub_category_of(const json& record) {
  SubCategory c;
  c.id = string_or(record, "id", "");
  c.parentId = string_or(record, "parentId", "group_work");
  c.name = string_or(record, "name", "");
  c._cloudId = cloud_id_of(record);
  return c;
}

const json* array_member(const json& doc, const char* key) {
  const auto it = doc.find(key);
  return it != doc.end() && it->is_array() ? &*it : nullptr;
}

}  // namespace

PanelData load_panel_data(std::string_view bytes) {
  PanelData data;
  if (!vel::is_valid_utf8(bytes)) return data;
  const auto doc = vel::parse_json(bytes);
  if (!doc || !doc->is_object()) return data;
  if (const json* templates = array_member(*doc, "templates"))
    for (const json& record : *templates) data.templates.push_back(template_of(record));
  if (const json* sub_cats = array_member(*doc, "subCats"))
    for (const json& record : *sub_cats) data.sub_cats.push_back(sub_category_of(record));
  return data;
}

void apply_panel_data(PanelModel& model, const PanelData& data) {
  if (data.empty()) return;
  set_panel_model(model, data.templates, data.sub_cats, default_nav_groups());
}

}  // namespace library
