// The native side of the data document: the panel's categories and scripts as the document's
// JSON, the whole document text the panel writes, and what the panel reads back from a file's
// bytes. No file access here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "library/panel_model.h"

namespace library {

// One category object per record, in list order: {_cloudId (integer or null), id, name, parentId}.
nlohmann::json sub_categories_to_json(const std::vector<SubCategory>& sub_cats);
// One script object per record, in list order: {_cloudId, content, fav, id, subCat, title}.
nlohmann::json templates_to_json(const std::vector<ReplyTemplate>& templates);

// The whole document, compact and with every object's keys in byte order: deviceId "pc_native",
// the two built-in groups, schema 3, the given categories and scripts, empty tombstones and
// trash, and `updated_at` (milliseconds since 1970, 0 for none): the web pages keep a copy of
// their own and take the newer of the two by it, so a save of the panel stamps its time there.
// Nothing else a document held is kept.
std::string panel_document_text(const std::vector<SubCategory>& sub_cats, const std::vector<ReplyTemplate>& templates,
                                int64_t updated_at = 0);

// What the panel takes from a data document.
struct PanelData {
  std::vector<ReplyTemplate> templates;
  std::vector<SubCategory> sub_cats;

  bool empty() const { return templates.empty() && sub_cats.empty(); }
};

// Reads the document's `templates` and `subCats` arrays; every element gives one record, each
// member that is missing or of another type its default (title "未命名", parentId "group_work",
// no cloud id unless a signed 64-bit integer, fav false, the rest empty). Bytes that are not
// UTF-8, not one JSON value (a byte-order mark, text after it, nesting too deep) or not an
// object give nothing; a missing or non-array member gives nothing of its kind.
PanelData load_panel_data(std::string_view bytes);

// Installs what was read: when it holds at least one script or category, set_panel_model with
// it and the two built-in groups; otherwise the model is left as it is.
void apply_panel_data(PanelModel& model, PanelData data);

}  // namespace library
