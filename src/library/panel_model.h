// The native panel's reply library in memory: scripts, categories and groups, the three filters
// that choose the list page's rows, the rows themselves with their selection and scroll, and the
// list edits behind the panel's actions. Plain data, used on the panel's UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace library {

// One reply script. `id` is "srv_<cloud id>" for a pulled script, "local_<ms since 1970>" for
// one made in the panel and not pulled back yet, or whatever the data document held.
struct ReplyTemplate {
  std::string id;
  std::optional<int64_t> _cloudId;  // none: the server does not know the script
  std::string title;
  std::string content;  // what is pasted or sent
  std::string subCat;   // id of its category; empty for none
  bool fav = false;     // local only

  bool operator==(const ReplyTemplate&) const = default;
};

// One second-level category ("cat_<cloud id>" when pulled).
struct SubCategory {
  std::string id;
  std::string parentId;  // id of its group
  std::string name;
  std::optional<int64_t> _cloudId;

  bool operator==(const SubCategory&) const = default;
};

// One first-level group.
struct NavGroup {
  std::string id;
  std::string name;
  std::string icon;  // one emoji
  std::string type;  // "shared" or "private"

  bool operator==(const NavGroup&) const = default;
};

// "group_work" 工作 💼 shared, then "group_personal" 私人 👤 private.
std::vector<NavGroup> default_nav_groups();

// The model's part of the panel's state. Whoever changes the lists or the filters calls
// refilter_templates before the panel paints, so `visible` never points into a stale list.
struct PanelModel {
  std::vector<ReplyTemplate> templates;  // list order is display order
  std::vector<SubCategory> sub_cats;     // list order is chip order
  std::vector<NavGroup> groups = default_nav_groups();
  std::string group_key = "all";  // "all", "fav" or a group id
  std::string sub_cat_filter;     // a category id, empty for none; only under a group id
  std::string search_text;        // as typed; trimmed and lower-cased when applied
  std::vector<size_t> visible;    // indices into `templates`, ascending
  int32_t selected = -1;          // index into `visible`, -1 for none
  int32_t list_scroll = 0;        // pixels
};

// Replaces the three lists (copies of the caller's, or the caller's own when moved in), repairs a
// group key that names no group ("all", with no category filter; an empty key becomes "all" and
// keeps the filter), and refilters. The search text is left as it is.
void set_panel_model(PanelModel& model, std::vector<ReplyTemplate> templates, std::vector<SubCategory> sub_cats,
                     std::vector<NavGroup> groups);

// Recomputes `visible` from scratch: the group stage ("fav": favourites; "all": everything; a
// group id: scripts of that group's categories, narrowed by the category filter), then the
// search (trimmed, fully lower-cased needle in the lower-cased title or content). Clears the
// selection and scrolls to the top.
void refilter_templates(PanelModel& model);

// Ids of the group's categories, in list order.
std::vector<std::string> sub_category_ids_of_group(const PanelModel& model, std::string_view group_id);
// From `pos` on, the next category of the group; `pos` moves past it. Repeated from 0 it yields
// the group's categories in list order, then none.
std::optional<SubCategory> next_sub_category_of_group(const PanelModel& model, size_t& pos,
                                                      std::string_view group_id);
std::optional<SubCategory> first_sub_category_of_group(const PanelModel& model, std::string_view group_id);
// The group of the first category with that id; empty when there is none.
std::string group_of_sub_category(const PanelModel& model, std::string_view sub_cat_id);

// The first script with that id; null when no script has it. The pointer lasts until the list
// changes.
ReplyTemplate* find_template(PanelModel& model, std::string_view id);
const ReplyTemplate* find_template(const PanelModel& model, std::string_view id);

// The script shown in visible row `row`; none when the row or the index it holds is out of range.
std::optional<ReplyTemplate> template_at_visible(const PanelModel& model, size_t row);
// Its title and content, by the same rule.
std::optional<std::pair<std::string, std::string>> template_text_at_visible(const PanelModel& model, size_t row);

// Inserts at `index` (the list's length appends; a larger index appends too).
void insert_template_at(PanelModel& model, size_t index, ReplyTemplate script);
// Each removes every match; the rest keep their order. None refilters.
void remove_template(PanelModel& model, std::string_view id);
void remove_templates_of_category(PanelModel& model, std::string_view sub_cat_id);
void remove_sub_category(PanelModel& model, std::string_view sub_cat_id);

// Moves the script of visible row `row` by `delta` places in the whole list (clamped to its
// ends), then refilters. False, with nothing changed, when the row shows no script or no script
// has its id; the caller saves the data document only on true.
bool move_template(PanelModel& model, size_t row, int delta);
// Flips the favourite mark of the first script with the id of the script in visible row `row`,
// then refilters. False, with nothing changed, when the row shows no script.
bool toggle_favourite(PanelModel& model, size_t row);

}  // namespace library
