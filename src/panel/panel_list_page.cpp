// The list page as drawing operations and regions.
#include "panel/panel_list_page.h"

#include <algorithm>

#include "panel/panel_title_bar.h"

namespace panel {

namespace {

// Paints the list page from top to bottom, each part starting at the y where the one above ended,
// and records the regions that later turn presses into actions. draw_list_page is the entry: it
// lays out the search box and chips, gives the remaining height to the rows, and asks list_window
// which of them show. The scroll offset in the model is shared with the key handling and is
// lowered here before any row is placed. Drawing order matters, because a region recorded later
// wins over one beneath it. The row pitch must equal the one in panel_keys.cpp, or the arrow keys
// would scroll to the wrong offset.
constexpr double kRowPitchPx = 58;

// The result is a view into the form's own string, so it must not be kept past a change of that
// entry. A missing field reads as empty.
std::string_view form_text(const PanelState& state, std::string_view field) {
  const auto it = state.form.find(field);
  return it == state.form.end() ? std::string_view{} : std::string_view{it->second};
}

void draw_empty_state(Canvas& c, int32_t width, int32_t lt) {
  const int32_t top = lt + px(c, 40);
  draw_text(c, "📭", {0, top, width, top + px(c, 30)}, palette::kFaint, kFontIcon, text_format::kCentredTop);
  draw_text(c, "没有找到话术", {0, top + px(c, 36), width, top + px(c, 58)}, palette::kSecondary, kFontEdit,
            text_format::kCentredTop);
  draw_text(c, "在空白处点右键，可新建话术 / 二级分类", {0, top + px(c, 58), width, top + px(c, 80)}, palette::kFaint,
            kFontSmall, text_format::kCentredTop);
}

void draw_row(Canvas& c, const PanelState& state, int32_t k, int32_t top, int32_t right, const PanelRect& area) {
  const PanelModel& m = state.model;
  // The card is 6 px shorter than the pitch, which leaves the gap between neighbouring rows.
  const int32_t bottom = top + px(c, kRowPitchPx) - px(c, 6);
  const PanelRect row{px(c, 10), top, right, bottom};
  const bool selected = k == m.selected;
  const size_t index = static_cast<size_t>(k);
  // Selection wins over hover, so the selected row keeps its colour under the mouse.
  const Colour fill = selected                                                 ? palette::kRowSelected
                      : c.is_hovered(PanelAction::at(ActionKind::SelectRow, index)) ? palette::kRowHover
                                                                               : palette::kWhite;
  fill_round_rect(c, row, 8, fill);
  outline_round_rect(c, row, 8, selected ? palette::kAccent : palette::kLine);

  // `visible` holds indexes into `templates`, and neither lookup is checked here: the caller must
  // pass a k from 0 up to, but not including, the size of `visible`.
  const ReplyTemplate& script = m.templates[m.visible[index]];
  const std::string title = script.fav ? "⭐ " + script.title : script.title;
  draw_text(c, title, {px(c, 10) + px(c, 10), top + px(c, 6), right - px(c, 56), top + px(c, 26)}, palette::kText,
            kFontTitle, text_format::kLeftEllipsis);
  // The preview's box holds one line of its font: a longer text ends in "…" on that line rather
  // than showing a second line cut through by the box's edge.
  draw_text(c, preview_text(script.content),
            {px(c, 10) + px(c, 10), top + px(c, 26), right - px(c, 10), bottom - px(c, 2)}, palette::kSecondary,
            kFontBody, text_format::kLeftEllipsis);
  record_region_inside(c, PanelAction::at(ActionKind::SelectRow, index), row, area);

  // The links come after the row, so they take the press over it.
  const PanelRect paste{right - px(c, 30), top + px(c, 4), right - px(c, 6), top + px(c, 24)};
  draw_text(c, "复制", paste, palette::kAccent, kFontSmall, text_format::kCentred);
  record_region_inside(c, PanelAction::at(ActionKind::PasteReply, index), paste, area);
  const PanelRect send{right - px(c, 58), top + px(c, 4), right - px(c, 34), top + px(c, 24)};
  draw_text(c, "发送", send, palette::kAccent, kFontSmall, text_format::kCentred);
  record_region_inside(c, PanelAction::at(ActionKind::SendReply, index), send, area);
}

}  // namespace

std::vector<ChipItem> group_chips(const PanelModel& model) {
  std::vector<ChipItem> chips;
  // The fixed keys "all", "ai" and "fav" share one key space with the group ids: the page compares
  // `group_key` with them to mark the current chip and to decide whether categories are shown.
  chips.push_back({"📋 全部", "", PanelAction::text(ActionKind::SelectGroup, "all")});
  for (const NavGroup& g : model.groups) {
    chips.push_back({g.name + " " + g.icon, g.type == "private" ? " 私" : " 共享",
                     PanelAction::text(ActionKind::SelectGroup, g.id)});
  }
  chips.push_back({"AI 智能回复", "", PanelAction::text(ActionKind::SelectGroup, "ai")});
  chips.push_back({"⭐ 收藏", "", PanelAction::text(ActionKind::SelectGroup, "fav")});
  return chips;
}

std::vector<ChipItem> category_chips(const PanelModel& model) {
  std::vector<ChipItem> chips;
  // The empty category id stands for no category filter. The context menu relies on it too and
  // opens the blank area's menu over this chip.
  chips.push_back({"全部", "", PanelAction::text(ActionKind::SelectCategory, "")});
  for (const SubCategory& cat : model.sub_cats) {
    if (cat.parentId == model.group_key) {
      chips.push_back({cat.name, "", PanelAction::text(ActionKind::SelectCategory, cat.id)});
    }
  }
  chips.push_back({"\uFF0B", "", PanelAction::plain(ActionKind::NewCategoryHere)});
  return chips;
}

std::string preview_text(std::string_view content) {
  std::string out(content);
  // Replacing byte by byte cannot split a UTF-8 character, since CR and LF never occur inside a
  // multi-byte one. The length stays the same, so a CR LF pair gives two spaces.
  std::replace_if(out.begin(), out.end(), [](char ch) { return ch == '\r' || ch == '\n'; }, ' ');
  return out;
}

ListWindow list_window(size_t rows, int32_t pitch, int32_t area, int32_t scroll) {
  ListWindow w;
  w.total = static_cast<int64_t>(pitch) * static_cast<int64_t>(rows);
  // The height never falls below 1, even when the window is too low to leave a list area.
  w.view = area < 2 ? 1 : area;
  w.max_scroll = static_cast<int32_t>(std::clamp<int64_t>(w.total - w.view, 0, INT32_MAX));
  // With no rows, `first` and `end` both stay 0 and the drawing loop does not run; a pitch of 0
  // would otherwise divide by zero below.
  if (rows == 0 || pitch <= 0) return w;
  w.first = std::max(scroll / pitch, 0);
  // The + 1 takes in a row that is cut by the lower edge. With 20 rows of 58 in an area of 300
  // scrolled by 100, `first` is 100 / 58 = 1 and `end` is 400 / 58 + 1 = 7, so rows 1 to 6 are
  // drawn.
  w.end = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(rows), (static_cast<int64_t>(w.view) + scroll) / pitch + 1));
  return w;
}

void draw_list_page(Canvas& c, PanelState& state, PanelSize client) {
  PanelModel& m = state.model;
  const int32_t width = client.width;
  const int32_t y0 = draw_tab_bar(c, state, width, px(c, kTitleBarPx));

  // Search box.
  const PanelRect search{px(c, 10), y0 + px(c, 8), width - px(c, 10), y0 + px(c, 8) + px(c, 30)};
  const bool focused = state.focused_field && *state.focused_field == "search";
  draw_input_frame(c, search, focused);
  record_region(c, PanelAction::text(ActionKind::EditField, "search"), search);
  // While the field has the focus only its frame is drawn, neither the stored value nor the
  // placeholder.
  if (!focused) {
    const std::string_view value = form_text(state, "search");
    const PanelRect inside{px(c, 10) + px(c, 8), y0 + px(c, 8), width - px(c, 10) - px(c, 6), search.bottom};
    if (value.empty()) {
      draw_text(c, "搜索话术标题或内容...", inside, palette::kFaint, kFontEdit, text_format::kLeftMiddle);
    } else {
      draw_text(c, value, inside, palette::kText, kFontEdit, text_format::kLeftMiddle);
    }
  }

  // Chips.
  const int32_t y1 = draw_chip_row(c, width, search.bottom + px(c, 8), px(c, 10), group_chips(m), m.group_key);
  const int32_t y2 = y1 + px(c, 6);
  // These two lists are not tied to one group, so they get no category chips and the rows start
  // higher.
  const bool whole_list = m.group_key == "all" || m.group_key == "fav";
  const int32_t y3 = whole_list ? y2 : draw_chip_row(c, width, y2, px(c, 10), category_chips(m), m.sub_cat_filter);

  // List area.
  const int32_t lt = y3 + px(c, 4);
  // The footer's 40 px and a gap of 2 px are kept free below the rows.
  const int32_t lb = client.height - px(c, 40) - px(c, 2);
  const PanelRect area{0, lt, width, lb};
  fill_rect(c, area, palette::kWhite);
  const int32_t pitch = px(c, kRowPitchPx);
  const size_t n = m.visible.size();
  // This first call only serves to learn `max_scroll`, which does not depend on the offset. A
  // filter may have shortened the list since the last paint, so the stored offset is lowered
  // before the second call picks the rows; otherwise the pass could start beyond the last row.
  ListWindow w = list_window(n, pitch, lb - lt, 0);
  if (m.list_scroll > w.max_scroll) m.list_scroll = w.max_scroll;
  w = list_window(n, pitch, lb - lt, m.list_scroll);

  if (n == 0) {
    draw_empty_state(c, width, lt);
  } else {
    // A partly scrolled row stops at the list area's edges, so it never covers, nor takes
    // presses meant for, the chips above or the footer below.
    clip_to(c, area);
    const int32_t right = width - px(c, 10);
    for (int32_t k = w.first; k < w.end; ++k) {
      draw_row(c, state, k, lt - m.list_scroll + k * pitch, right, area);
    }
    if (w.max_scroll > 0) {
      // The thumb takes the same share of the area as the area takes of all rows, but at least 24
      // px. For a view of 300 and a total of 1160 that is 90000 / 1160 = 77; at half of the
      // largest offset it starts 223 / 2 = 111 below the area's top.
      const int32_t th = static_cast<int32_t>(
          std::max<int64_t>(static_cast<int64_t>(w.view) * w.view / w.total, px(c, 24)));
      const int32_t tt =
          lt + static_cast<int32_t>(static_cast<int64_t>(w.view - th) * m.list_scroll / w.max_scroll);
      fill_round_rect(c, {width - px(c, 6), tt, width - px(c, 3), tt + th}, 2, palette::kScrollIndicator);
    }
    // The footer lies outside the list area, so the clip has to go before it is drawn.
    clear_clip(c);
  }
  draw_footer(c, state, width, client.height);
}

}  // namespace panel
