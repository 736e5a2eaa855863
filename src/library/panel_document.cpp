// Writing and reading the data document's categories and scripts for the native panel.
#include "library/panel_document.h"

#include <cstdint>
#include <limits>

#include "common/json_text.h"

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

namespace {

// Compact text of one record per element, each through one reused object whose member strings
// keep their buffers: the library does the escaping and the key order, without a document of
// thousands of objects in between.
template <typename Record, typename Fill>
void append_records(std::string& out, const std::vector<Record>& records, json record, Fill fill) {
  out += '[';
  for (size_t i = 0; i < records.size(); ++i) {
    if (i) out += ',';
    fill(record, records[i]);
    out += record.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  out += ']';
}

void set_text(json& record, const char* key, const std::string& value) {
  record.find(key)->get_ref<std::string&>() = value;
}

}  // namespace

std::string panel_document_text(const std::vector<SubCategory>& sub_cats, const std::vector<ReplyTemplate>& templates,
                                int64_t updated_at) {
  // The document's groups are fixed: the panel's own groups are always the two built-in ones.
  json groups = json::array();
  for (const NavGroup& g : default_nav_groups())
    groups.push_back({{"builtin", true}, {"icon", g.icon}, {"id", g.id}, {"name", g.name}, {"type", g.type}});
  // Top-level keys in byte order, as the library orders every object. Text that is not UTF-8
  // (never held by the model) is replaced rather than thrown on.
  // One buffer of about the final size: growing a text of megabytes step by step costs more
  // than writing it.
  size_t estimate = 512;
  for (const SubCategory& c : sub_cats) estimate += 64 + c.id.size() + c.name.size() + c.parentId.size();
  for (const ReplyTemplate& t : templates) estimate += 96 + t.id.size() + t.title.size() + t.content.size() + t.subCat.size();
  std::string out;
  out.reserve(estimate + estimate / 16);
  out += R"({"deviceId":"pc_native","groups":)";
  out += groups.dump(-1, ' ', false, json::error_handler_t::replace);
  out += R"(,"schema":3,"subCats":)";
  append_records(out, sub_cats, {{"_cloudId", nullptr}, {"id", ""}, {"name", ""}, {"parentId", ""}},
                 [](json& r, const SubCategory& c) {
                   r["_cloudId"] = cloud_id_json(c._cloudId);
                   set_text(r, "id", c.id);
                   set_text(r, "name", c.name);
                   set_text(r, "parentId", c.parentId);
                 });
  out += R"(,"templates":)";
  append_records(out, templates,
                 {{"_cloudId", nullptr}, {"content", ""}, {"fav", false}, {"id", ""}, {"subCat", ""}, {"title", ""}},
                 [](json& r, const ReplyTemplate& t) {
                   r["_cloudId"] = cloud_id_json(t._cloudId);
                   set_text(r, "content", t.content);
                   r["fav"] = t.fav;
                   set_text(r, "id", t.id);
                   set_text(r, "subCat", t.subCat);
                   set_text(r, "title", t.title);
                 });
  out += R"(,"tombstones":[],"trash":[],"updatedAt":)";
  out += std::to_string(updated_at);
  out += '}';
  return out;
}

namespace {

// Reads the two arrays straight out of the parser's events into records, so that no tree of a
// large document is built and freed. Depth counts the containers open around the next value:
// the document object is at 0, its members at 1, array elements at 2, record members at 3;
// anything deeper is skipped. A later duplicate key wins, as it would in a tree.
class DocumentReader final : public nlohmann::json_sax<json> {
 public:
  PanelData data;

  bool null() override { return value(Kind::Other); }
  bool boolean(bool v) override {
    if (!value(Kind::Other)) return false;
    if (at_member() && member_ == "fav" && reading_ == Reading::Templates) data.templates.back().fav = v;
    return true;
  }
  bool number_integer(number_integer_t v) override {
    if (!value(Kind::Other)) return false;
    set_cloud_id(v);
    return true;
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (!value(Kind::Other)) return false;
    if (v <= static_cast<number_unsigned_t>(std::numeric_limits<int64_t>::max())) set_cloud_id(static_cast<int64_t>(v));
    return true;
  }
  bool number_float(number_float_t, const string_t&) override { return value(Kind::Other); }
  bool string(string_t& v) override {
    if (!value(Kind::Other)) return false;
    // A copy is sized once; taking the parser's buffer would make it grow its own again.
    if (std::string* field = at_member() ? text_field() : nullptr) *field = v;
    return true;
  }
  bool binary(binary_t&) override { return value(Kind::Other); }
  bool start_object(std::size_t) override {
    if (!value(Kind::Object)) return false;
    ++depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) top_key_ = std::move(k);
    else if (depth_ == 3 && in_record_) member_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    if (!value(Kind::Array)) return false;
    ++depth_;
    return true;
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Kind { Object, Array, Other };
  enum class Reading { None, Templates, SubCats };

  bool at_member() const { return depth_ == 3 && in_record_; }

  // A value begins at the current depth. False stops the parse: the document is no object.
  bool value(Kind kind) {
    switch (depth_) {
      case 0:
        return kind == Kind::Object;
      case 1:
        // Each occurrence of a key replaces what an earlier one gave.
        if (top_key_ == "templates") {
          data.templates.clear();
          if (kind == Kind::Array) reading_ = Reading::Templates;
        } else if (top_key_ == "subCats") {
          data.sub_cats.clear();
          if (kind == Kind::Array) reading_ = Reading::SubCats;
        }
        return true;
      case 2:
        // Every element gives a record, whatever its type.
        if (reading_ == Reading::Templates) data.templates.push_back(default_template());
        if (reading_ == Reading::SubCats) data.sub_cats.push_back(default_sub_category());
        in_record_ = reading_ != Reading::None && kind == Kind::Object;
        return true;
      case 3:
        if (in_record_) reset_member();
        return true;
      default:
        return true;
    }
  }

  bool close() {
    --depth_;
    if (depth_ == 2) in_record_ = false;
    if (depth_ == 1) reading_ = Reading::None;
    return true;
  }

  static ReplyTemplate default_template() { return {"", std::nullopt, "未命名", "", "", false}; }
  static SubCategory default_sub_category() { return {"", "group_work", "", std::nullopt}; }

  // The member about to be given a value falls back to its default first: a value of another
  // type leaves it there.
  void reset_member() {
    if (reading_ == Reading::Templates) {
      ReplyTemplate& t = data.templates.back();
      const ReplyTemplate d = default_template();
      if (member_ == "id") t.id = d.id;
      else if (member_ == "_cloudId") t._cloudId = d._cloudId;
      else if (member_ == "title") t.title = d.title;
      else if (member_ == "content") t.content = d.content;
      else if (member_ == "subCat") t.subCat = d.subCat;
      else if (member_ == "fav") t.fav = d.fav;
    } else {
      SubCategory& c = data.sub_cats.back();
      const SubCategory d = default_sub_category();
      if (member_ == "id") c.id = d.id;
      else if (member_ == "parentId") c.parentId = d.parentId;
      else if (member_ == "name") c.name = d.name;
      else if (member_ == "_cloudId") c._cloudId = d._cloudId;
    }
  }

  std::string* text_field() {
    if (reading_ == Reading::Templates) {
      ReplyTemplate& t = data.templates.back();
      if (member_ == "id") return &t.id;
      if (member_ == "title") return &t.title;
      if (member_ == "content") return &t.content;
      if (member_ == "subCat") return &t.subCat;
    } else {
      SubCategory& c = data.sub_cats.back();
      if (member_ == "id") return &c.id;
      if (member_ == "parentId") return &c.parentId;
      if (member_ == "name") return &c.name;
    }
    return nullptr;
  }

  void set_cloud_id(int64_t v) {
    if (!at_member() || member_ != "_cloudId") return;
    if (reading_ == Reading::Templates) data.templates.back()._cloudId = v;
    else data.sub_cats.back()._cloudId = v;
  }

  int depth_ = 0;
  std::string top_key_;
  Reading reading_ = Reading::None;
  bool in_record_ = false;
  std::string member_;
};

}  // namespace

PanelData load_panel_data(std::string_view bytes) {
  // Bytes that are not UTF-8 need no pass of their own: the parser refuses them inside strings
  // (overlong forms and surrogates included) and anywhere else as a syntax error.
  DocumentReader reader;
  if (!vel::sax_parse_json(bytes, reader)) return {};
  return std::move(reader.data);
}

void apply_panel_data(PanelModel& model, PanelData data) {
  if (data.empty()) return;
  set_panel_model(model, std::move(data.templates), std::move(data.sub_cats), default_nav_groups());
}

}  // namespace library
