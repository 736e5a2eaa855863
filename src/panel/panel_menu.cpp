// The three context menus, their id tables and the choice's action.
#include "panel/panel_menu.h"

#include <algorithm>

#include "library/panel_model.h"

namespace panel {

namespace {

// Builds the popup menu for a right click and later turns the chosen id into a PanelAction.
// context_menu_at runs first and freezes what was clicked into a ContextMenu; menu_choice_action
// runs after the menu has closed and looks that up again in the current model. The ids in the
// entry tables and those in the action switches are tied only by their numbers, so both must
// change together.
MenuEntry entry(uint32_t id, std::string_view text) { return {id, std::string(text)}; }
// The default entry has id 0, which none of the action functions maps to an action.
MenuEntry separator() { return {}; }

std::vector<MenuEntry> row_entries(const PanelModel& model, size_t row) {
  // Listed in display order. The label of id 3 depends on the reply's state when the menu opens,
  // while its action is a toggle.
  return {entry(1, kMenuMoveUp),
          entry(2, kMenuMoveDown),
          separator(),
          entry(3, favourite_label(model, row)),
          entry(4, kMenuEdit),
          entry(5, kMenuPaste),
          entry(6, kMenuSend),
          separator(),
          entry(7, kMenuNewScript),
          entry(8, kMenuNewCategory),
          separator(),
          entry(9, kMenuDeleteScript)};
}

std::vector<MenuEntry> category_entries() {
  return {entry(10, kMenuNewScript), entry(12, kMenuNewCategory), separator(), entry(11, kMenuDeleteCategory)};
}

std::vector<MenuEntry> blank_entries() { return {entry(20, kMenuNewScript), entry(21, kMenuNewCategory)}; }

bool shows(const PanelModel& model, size_t row, const std::string& id) {
  // Both steps are checked because the row may come from before a model change: the list may be
  // shorter now, or an index may point past the replies.
  if (row >= model.visible.size()) return false;
  const size_t at = model.visible[row];
  return at < model.templates.size() && model.templates[at].id == id;
}

// The clicked row while it still shows the reply `id`, else the first visible row that does.
std::optional<size_t> row_showing(const PanelModel& model, size_t clicked, const std::string& id) {
  // The clicked row goes first because ids can repeat. With ids "", "a", "" and a click on row 2,
  // a plain search from the top would act on row 0.
  if (shows(model, clicked, id)) return clicked;
  for (size_t row = 0; row < model.visible.size(); ++row) {
    if (shows(model, row, id)) return row;
  }
  return std::nullopt;
}

std::optional<PanelAction> row_action(const ContextMenu& menu, uint32_t id, const PanelModel& now) {
  // Creating something needs no reply, so these two ids are settled first and still work when the
  // clicked reply has gone.
  if (id == 7) return PanelAction::plain(ActionKind::NewScriptFromMenu);
  if (id == 8) return PanelAction::plain(ActionKind::NewCategoryFromMenu);
  // An empty id still counts as a reply here; only a row that showed none stops.
  if (!menu.reply_id) return std::nullopt;
  // The action carries the row where the reply is now: clicked in row 2 but since moved to row 5,
  // it acts on row 5.
  const std::optional<size_t> row = row_showing(now, menu.row, *menu.reply_id);
  if (!row) return std::nullopt;
  switch (id) {
    case 1: return PanelAction::move_reply(*row, -1);
    case 2: return PanelAction::move_reply(*row, +1);
    case 3: return PanelAction::at(ActionKind::ToggleFavourite, *row);
    case 4: return PanelAction::at(ActionKind::EditReply, *row);
    case 5: return PanelAction::at(ActionKind::PasteReply, *row);
    case 6: return PanelAction::at(ActionKind::SendReply, *row);
    case 9: return PanelAction::at(ActionKind::DeleteReply, *row);
    default: return std::nullopt;
  }
}

std::optional<PanelAction> category_action(const ContextMenu& menu, uint32_t id, const PanelModel& now) {
  switch (id) {
    case 10: return PanelAction::plain(ActionKind::NewScriptFromMenu);
    case 12: return PanelAction::plain(ActionKind::NewCategoryFromMenu);
    case 11: {
      // Only the deletion depends on the category still being there; the two creating entries
      // above do not look it up.
      const bool exists = std::any_of(now.sub_cats.begin(), now.sub_cats.end(),
                                      [&](const SubCategory& c) { return c.id == menu.category_id; });
      if (!exists) return std::nullopt;
      return PanelAction::text(ActionKind::DeleteCategory, menu.category_id);
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::string_view favourite_label(const PanelModel& model, size_t row) {
  const std::optional<ReplyTemplate> reply = library::template_at_visible(model, row);
  return reply && reply->fav ? kMenuUnfavourite : kMenuFavourite;
}

ContextMenu context_menu_at(const HitRegions& regions, int32_t x, int32_t y, const PanelModel& model) {
  ContextMenu menu;
  const std::optional<size_t> hit = hit_test(regions, x, y);
  // Points into `regions`, and is null when no region lies under the point.
  const PanelAction* action = hit ? &regions[*hit].action : nullptr;
  // The links inside a row have actions of their own, so a right click on one of them falls
  // through to the blank area's menu.
  if (action && action->kind == ActionKind::SelectRow) {
    menu.kind = MenuKind::Row;
    menu.row = action->index();
    menu.entries = row_entries(model, menu.row);
    // The id is copied, so it outlives later changes of the model while the menu is open.
    if (const auto reply = library::template_at_visible(model, action->index())) menu.reply_id = reply->id;
  } else if (action && action->kind == ActionKind::SelectCategory && !action->text().empty()) {
    menu.kind = MenuKind::Category;
    menu.entries = category_entries();
    menu.category_id = action->text();
  } else {
    menu.entries = blank_entries();
  }
  return menu;
}

std::optional<PanelAction> menu_choice_action(const ContextMenu& menu, uint32_t id, const PanelModel& now) {
  switch (menu.kind) {
    case MenuKind::Row: return row_action(menu, id, now);
    case MenuKind::Category: return category_action(menu, id, now);
    case MenuKind::Blank: break;
  }
  // Reached for the blank menu alone, as the other kinds have returned above; their ids give
  // nothing here.
  if (id == 20) return PanelAction::plain(ActionKind::NewScriptFromMenu);
  if (id == 21) return PanelAction::plain(ActionKind::NewCategoryFromMenu);
  return std::nullopt;
}

}  // namespace panel
