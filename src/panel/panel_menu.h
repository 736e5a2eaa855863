// The context menus of a right click: which menu a point of the last paint opens (a reply row's,
// a category chip's or the blank area's), its entries with their ids and texts, and the action a
// chosen id performs on the library as it is once the menu has closed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_action.h"
#include "panel/panel_records.h"

namespace panel {

// One entry of a popup menu; id 0 is a separator and has no text.
struct MenuEntry {
  uint32_t id = 0;
  std::string text;
  bool operator==(const MenuEntry&) const = default;
};

inline constexpr std::string_view kMenuMoveUp = "⬆ 上移一位";
inline constexpr std::string_view kMenuMoveDown = "⬇ 下移一位";
inline constexpr std::string_view kMenuFavourite = "⭐ 收藏";
inline constexpr std::string_view kMenuUnfavourite = "取消收藏";
inline constexpr std::string_view kMenuEdit = "✎ 编辑";
inline constexpr std::string_view kMenuPaste = "📋 复制";
inline constexpr std::string_view kMenuSend = "➤ 一键发送";
inline constexpr std::string_view kMenuNewScript = "＋ 新建话术";
inline constexpr std::string_view kMenuNewCategory = "＋ 新建二级分类";
inline constexpr std::string_view kMenuDeleteScript = "🗑 删除话术";
inline constexpr std::string_view kMenuDeleteCategory = "🗑 删除分类";

enum class MenuKind { Row, Category, Blank };

// A menu as it opened. The menu's own loop lets worker results in while it is open, so a row
// may show another reply by the time an entry is chosen: the reply is kept by its id, and by the
// row it was in, since replies without an id (all "") or with a repeated one share it.
struct ContextMenu {
  MenuKind kind = MenuKind::Blank;
  std::vector<MenuEntry> entries;
  std::optional<std::string> reply_id;  // Row: the reply the row showed, none when it showed none
  size_t row = 0;                       // Row: the visible row clicked
  std::string category_id;              // Category: the chip's category
};

// "取消收藏" when visible row `row` shows a favourite, else "⭐ 收藏" (also when it shows nothing).
std::string_view favourite_label(const PanelModel& model, size_t row);

// The menu of a right click at (x, y) over the regions of the last paint, the one drawn on top
// deciding: a reply row's, a category chip's (not the chip of all categories), else the blank
// area's, whatever page, overlay or dialog is shown (a block over an overlay is blank area).
ContextMenu context_menu_at(const HitRegions& regions, int32_t x, int32_t y, const PanelModel& model);

// The action of the entry `id` of `menu`, against the library `now`: a reply's entries act on
// the clicked row while it still shows the reply's id, else on the first row that shows it, and
// are dropped when no row does (or the row showed none);
// the category's deletion is dropped once the category is gone; an id the menu does not hold
// gives none.
std::optional<PanelAction> menu_choice_action(const ContextMenu& menu, uint32_t id, const PanelModel& now);

}  // namespace panel
