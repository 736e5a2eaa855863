// The panel's library model: the built-in groups, wholesale replacement with the key repair, the
// filter, the look-ups and the list edits.
#include "library/panel_model.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "library/lower_case.h"

namespace library {

// Keeps the panel's rows in step with its lists and filters. refilter_templates rebuilds `visible`
// as indices into `templates`, and the row look-ups go back through those indices to a script.
// Replacing the lists, moving a script and toggling a favourite refilter by themselves; the insert
// and remove functions do not, so their caller must. Moving and toggling go from row to id to list
// position, so with duplicate ids the first holder is the one changed.
std::vector<NavGroup> default_nav_groups() {
  return {{"group_work", "工作", "\U0001F4BC", "shared"}, {"group_personal", "私人", "\U0001F464", "private"}};
}

void set_panel_model(PanelModel& model, std::vector<ReplyTemplate> templates, std::vector<SubCategory> sub_cats,
                     std::vector<NavGroup> groups) {
  model.templates = std::move(templates);
  model.sub_cats = std::move(sub_cats);
  model.groups = std::move(groups);
  // Comes before the repair below, which would also clear the category filter.
  if (model.group_key.empty()) model.group_key = "all";
  const bool names_group = std::any_of(model.groups.begin(), model.groups.end(),
                                       [&](const NavGroup& g) { return g.id == model.group_key; });
  // A kept key keeps its category filter, even one whose category is gone: the list is then
  // empty until the user picks another chip.
  if (model.group_key != "all" && model.group_key != "fav" && !names_group) {
    model.group_key = "all";
    model.sub_cat_filter.clear();
  }
  refilter_templates(model);
}

namespace {

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The category filter counts only under a group id, so a value left over under "all" or "fav" has
// no effect. Both tests must hold: with group categories a and b, filter "b" passes only scripts
// of b, and filter "c" passes none.
bool passes_group_stage(const PanelModel& model, const ReplyTemplate& t, const std::vector<std::string>& group_cats) {
  if (model.group_key == "fav") return t.fav;
  if (model.group_key == "all") return true;
  return !group_cats.empty() && contains(group_cats, t.subCat) &&
         (model.sub_cat_filter.empty() || model.sub_cat_filter == t.subCat);
}

}  // namespace

void refilter_templates(PanelModel& model) {
  // Trimming comes before the emptiness test below, so a search of blanks alone hides nothing.
  const std::string needle = lower_case(vel::trim_unicode(model.search_text));
  // Gathered once for the whole pass; under "all" and "fav" the group stage returns before looking
  // at it.
  const std::vector<std::string> group_cats = sub_category_ids_of_group(model, model.group_key);
  // One buffer folds every title and content in turn: no allocation per script.
  std::string folded;
  const auto holds_needle = [&](std::string_view text) {
    folded.clear();
    append_lower_case(folded, text);
    return folded.find(needle) != std::string::npos;
  };
  std::vector<size_t> visible;
  for (size_t i = 0; i < model.templates.size(); ++i) {
    const ReplyTemplate& t = model.templates[i];
    if (!passes_group_stage(model, t, group_cats)) continue;
    // The content is folded only when the title misses, which spares the longer text where it can.
    if (!needle.empty() && !holds_needle(t.title) && !holds_needle(t.content)) continue;
    visible.push_back(i);
  }
  model.visible = std::move(visible);
  // `selected` is a position in the old `visible` and could name another script in the new one. A
  // caller that wants the selection kept must set it again after this.
  model.selected = -1;
  model.list_scroll = 0;
}

std::vector<std::string> sub_category_ids_of_group(const PanelModel& model, std::string_view group_id) {
  std::vector<std::string> ids;
  for (const SubCategory& c : model.sub_cats)
    if (c.parentId == group_id) ids.push_back(c.id);
  return ids;
}

// `pos` counts places in the whole category list, not within the group. With parents work,
// personal, work, asking for work gives the first and leaves `pos` at 1, then the third and leaves
// it at 3, then none. The list must not change between calls.
std::optional<SubCategory> next_sub_category_of_group(const PanelModel& model, size_t& pos,
                                                      std::string_view group_id) {
  while (pos < model.sub_cats.size()) {
    const SubCategory& c = model.sub_cats[pos++];
    if (c.parentId == group_id) return c;
  }
  return std::nullopt;
}

std::optional<SubCategory> first_sub_category_of_group(const PanelModel& model, std::string_view group_id) {
  size_t pos = 0;
  return next_sub_category_of_group(model, pos, group_id);
}

std::string group_of_sub_category(const PanelModel& model, std::string_view sub_cat_id) {
  for (const SubCategory& c : model.sub_cats)
    if (c.id == sub_cat_id) return c.parentId;
  return {};
}

namespace {

// The second range check covers rows left stale by a removal without a refilter. A stale index
// that is still in range gives whichever script now stands there. The pointer is into `templates`
// and ends with the next change of that list.
const ReplyTemplate* shown_at(const PanelModel& model, size_t row) {
  if (row >= model.visible.size()) return nullptr;
  const size_t index = model.visible[row];
  return index < model.templates.size() ? &model.templates[index] : nullptr;
}

}  // namespace

std::optional<ReplyTemplate> template_at_visible(const PanelModel& model, size_t row) {
  if (const ReplyTemplate* t = shown_at(model, row)) return *t;
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> template_text_at_visible(const PanelModel& model, size_t row) {
  if (const ReplyTemplate* t = shown_at(model, row)) return std::pair{t->title, t->content};
  return std::nullopt;
}

void insert_template_at(PanelModel& model, size_t index, ReplyTemplate script) {
  index = std::min(index, model.templates.size());
  model.templates.insert(model.templates.begin() + static_cast<std::ptrdiff_t>(index), std::move(script));
}

// `id` must not be a view of an id inside this list: erasing moves later scripts over earlier ones
// while the comparison is still running.
void remove_template(PanelModel& model, std::string_view id) {
  std::erase_if(model.templates, [&](const ReplyTemplate& t) { return t.id == id; });
}

void remove_templates_of_category(PanelModel& model, std::string_view sub_cat_id) {
  std::erase_if(model.templates, [&](const ReplyTemplate& t) { return t.subCat == sub_cat_id; });
}

// Scripts of the category stay and keep its id in `subCat`; no group then lists them, though "all"
// still does. remove_templates_of_category takes them out.
void remove_sub_category(PanelModel& model, std::string_view sub_cat_id) {
  std::erase_if(model.sub_cats, [&](const SubCategory& c) { return c.id == sub_cat_id; });
}

const ReplyTemplate* find_template(const PanelModel& model, std::string_view id) {
  const auto it = std::find_if(model.templates.begin(), model.templates.end(),
                               [&](const ReplyTemplate& t) { return t.id == id; });
  return it == model.templates.end() ? nullptr : &*it;
}

// Casting const away is sound here because the model itself was passed as non-const.
ReplyTemplate* find_template(PanelModel& model, std::string_view id) {
  return const_cast<ReplyTemplate*>(find_template(std::as_const(model), id));
}

namespace {

// Position of the first script with that id, or the list's length.
size_t first_with_id(const PanelModel& model, const std::string& id) {
  const auto it = std::find_if(model.templates.begin(), model.templates.end(),
                               [&](const ReplyTemplate& t) { return t.id == id; });
  return static_cast<size_t>(it - model.templates.begin());
}

}  // namespace

bool move_template(PanelModel& model, size_t row, int delta) {
  // A copy, so its id stays usable while the list is edited below.
  const auto shown = template_at_visible(model, row);
  if (!shown) return false;
  const size_t p = first_with_id(model, shown->id);
  const size_t n = model.templates.size();
  if (p == n) return false;
  ReplyTemplate script = std::move(model.templates[p]);
  model.templates.erase(model.templates.begin() + static_cast<std::ptrdiff_t>(p));
  // The target is a place in the list after the erase, where n - 1 appends. With n = 5 and p = 1,
  // a delta of 2 gives 3, 9 is held to 4 and -9 to 0. Signed arithmetic is needed because an
  // unsigned p plus a negative delta would wrap. Hidden scripts count as places, so under a filter
  // a move by one may leave the visible order unchanged.
  const long long target = std::min<long long>(static_cast<long long>(n) - 1,
                                               std::max<long long>(static_cast<long long>(p) + delta, 0));
  insert_template_at(model, static_cast<size_t>(target), std::move(script));
  refilter_templates(model);
  return true;
}

bool toggle_favourite(PanelModel& model, size_t row) {
  const auto shown = template_at_visible(model, row);
  if (!shown) return false;
  const size_t p = first_with_id(model, shown->id);
  if (p == model.templates.size()) return false;
  model.templates[p].fav = !shown->fav;
  // Under "fav" a script that has just lost its mark drops out of the rows here, so `row` may then
  // show another script or none.
  refilter_templates(model);
  return true;
}

}  // namespace library
