// The shared controls as drawing operations and regions.
#include "panel/panel_widgets.h"

#include <fmt/format.h>

#include "common/text.h"

namespace panel {

namespace {

// Builds each shared control from drawing calls and, where it can be pressed, a region over the
// same rectangle carrying the action to run. Vertical layout is passed along through y: a control
// returns the position below itself, and the caller hands that to the next one. Focus, selection
// and hover are worked out afresh on each draw from the state, the arguments and the canvas, so
// nothing is remembered here between calls.
bool is_choice(const PanelAction& a) { return a.kind == ActionKind::SelectGroup || a.kind == ActionKind::SelectCategory; }

// A field without an entry reads as empty and is not added to the form. The view points into the
// state's own string, so it must not outlive a change to that entry.
std::string_view form_text(const PanelState& state, std::string_view field) {
  const auto it = state.form.find(field);
  return it == state.form.end() ? std::string_view{} : std::string_view{it->second};
}

}  // namespace

std::string masked(std::string_view text) {
  std::string out;
  for (size_t n = vel::code_point_count(text); n > 0; --n) out += kMaskCharacter;
  return out;
}

// At 96 DPI with y = 100 and h = 30, the label takes 100 to 116, the box 118 to 148, and y ends at
// 156.
int32_t draw_text_field(Canvas& c, const PanelState& state, int32_t left, int32_t right, int32_t pad, int32_t& y,
                        std::string_view label, std::string_view field, bool multiline, int32_t h) {
  draw_text(c, label, {left + pad, y, right - pad, y + px(c, 16)}, palette::kSecondary, kFontSmall,
            text_format::kLeftMiddle);
  y += px(c, 18);
  const PanelRect box{left + pad, y, right - pad, y + h};
  const bool focused = state.focused_field && *state.focused_field == field;
  draw_input_frame(c, box, focused);
  record_region(c, PanelAction::text(ActionKind::EditField, std::string(field)), box);
  // A focused box gets its frame and region only; the stored value is not painted in it.
  if (!focused) {
    const std::string_view value = form_text(state, field);
    if (!value.empty()) {
      // Masking happens before the text reaches the canvas, so the clear value is never passed to
      // a drawing call.
      const std::string shown = field == kMaskedField ? masked(value) : std::string(value);
      draw_text(c, shown, {left + pad + px(c, 6), y + px(c, 3), right - pad - px(c, 6), y + h}, palette::kText,
                kFontBody, multiline ? text_format::kWrapped : text_format::kLeftMiddle);
    }
  }
  y += h + px(c, 8);
  return y;
}

int32_t draw_labelled_row(Canvas& c, int32_t x, int32_t width, int font, int32_t& y, std::string_view label,
                          std::string_view value) {
  // With x = 10 and width 300 at 96 DPI, the label runs from 10 to 80 and the value from 80 to
  // 290.
  draw_text(c, label, {x, y, x + px(c, 70), y + px(c, 22)}, palette::kSecondary, font, text_format::kLeftMiddle);
  draw_text(c, value, {x + px(c, 70), y, width - x, y + px(c, 22)}, palette::kText, font, text_format::kLeftMiddle);
  y += px(c, 24);
  return y;
}

void draw_select_field(Canvas& c, PanelRect box, std::string_view field, std::string_view shown, int font) {
  draw_input_frame(c, box, false);
  // The right inset of 18 ends the text before the arrow, which starts 16 from the edge.
  draw_text(c, shown, {box.left + px(c, 8), box.top, box.right - px(c, 18), box.bottom}, palette::kText, font,
            text_format::kLeftEllipsis);
  draw_text(c, "\u25BE", {box.right - px(c, 16), box.top, box.right - px(c, 4), box.bottom}, palette::kSecondary,
            kFontSmall, text_format::kLeftMiddle);
  record_region(c, PanelAction::text(ActionKind::OpenOptions, std::string(field)), box);
}

int32_t draw_chip_row(Canvas& c, int32_t width, int32_t y, int32_t margin, const std::vector<ChipItem>& items,
                      std::string_view selected_key) {
  const int32_t ch = px(c, 28), gap = px(c, 6);
  // An empty row still takes one chip's height, so the content below does not move up.
  if (items.empty()) return y + ch;
  int32_t x = margin, row = y;
  // At 96 DPI with y = 0 the limit is 90: the second row ends at 62 and fits, a third would end at
  // 96 and does not.
  const int32_t limit = y + 3 * ch + gap;  // room for two rows, not three
  for (const ChipItem& item : items) {
    const int32_t lw = text_width(c, item.label, kFontBody);
    const int32_t bw = text_width(c, item.badge, kFontSmall);
    const int32_t cw = lw + bw + px(c, 20);
    // The first chip of a row stays on it, however wide.
    if (x + cw > width - margin && x > margin) {
      x = margin;
      row += ch + gap;
    }
    if (row + ch > limit) return row + ch;
    const PanelRect chip{x, row, x + cw, row + ch};
    // Only group and category choices are compared with the key; another kind of action with the
    // same text stays unselected.
    const bool selected = is_choice(item.action) && item.action.text() == selected_key;
    const Colour fill = selected ? palette::kAccent : c.is_hovered(item.action) ? palette::kChipHover : palette::kChip;
    fill_round_rect(c, chip, 14, fill);
    outline_round_rect(c, chip, 14, selected ? palette::kAccent : palette::kLine);
    const Colour label_colour = selected ? palette::kWhite : palette::kText;
    if (!item.badge.empty()) {
      // Label and badge are centred as one block, which leaves half of the 20 px padding on either
      // side.
      const int32_t lx = x + (cw - lw - bw) / 2;
      draw_text(c, item.label, {lx, row, lx + lw, row + ch}, label_colour, kFontBody, text_format::kLeftMiddle);
      draw_text(c, item.badge, {lx + lw, row, lx + lw + bw + px(c, 2), row + ch},
                selected ? palette::kChipBadgeSelected : palette::kFaint, kFontSmall, text_format::kLeftMiddle);
    } else {
      draw_text(c, item.label, chip, label_colour, kFontBody, text_format::kCentred);
    }
    // The items are const and stay with the caller, so the region is given a clone of the action.
    record_region(c, clone_panel_action(item.action), chip);
    x += cw + gap;
  }
  return row + ch;
}

int32_t draw_tab_bar(Canvas& c, const PanelState& state, int32_t width, int32_t y) {
  const int32_t bottom = y + px(c, 34);
  fill_rect(c, {0, y, width, bottom}, palette::kWhite);
  fill_rect(c, {0, bottom - px(c, 1), width, bottom}, palette::kLine);
  // An odd width leaves the last column outside both tabs: 301 gives tabs 0 to 150 and 150 to 300.
  const int32_t half = width / 2;
  struct Tab {
    PanelRect rect;
    const char* text;
    bool active;
    ActionKind kind;
  };
  const Tab tabs[] = {
      {{0, y, half, bottom}, "定制话术", state.tab == 0, ActionKind::ShowListTab},
      {{half, y, 2 * half, bottom}, "AI工具箱", state.tab == 1, ActionKind::ShowAiTab},
  };
  const int32_t iw = px(c, 52);
  for (const Tab& tab : tabs) {
    if (tab.active) {
      draw_text(c, tab.text, tab.rect, palette::kAccent, kFontTitle, text_format::kCentred);
      // The underline is drawn after the grey rule and covers part of it; with half = 150 and iw =
      // 52 it spans 49 to 101 within the tab.
      fill_round_rect(c, {tab.rect.left + (half - iw) / 2, bottom - px(c, 3), tab.rect.left + (half + iw) / 2, bottom},
                      2, palette::kAccent);
    } else {
      draw_text(c, tab.text, tab.rect, palette::kSecondary, kFontEdit, text_format::kCentred);
    }
    record_region(c, PanelAction::plain(tab.kind), tab.rect);
  }
  return bottom;
}

void draw_footer(Canvas& c, const PanelState& state, int32_t width, int32_t bottom) {
  const int32_t top = bottom - px(c, 40);
  fill_rect(c, {0, top, width, bottom}, palette::kWhite);
  fill_rect(c, {0, top, width, top + px(c, 1)}, palette::kLine);
  const PanelRect portal{px(c, 10), top, px(c, 50), bottom};
  draw_text(c, "官网", portal, palette::kAccent, kFontSmall, text_format::kLeftMiddle);
  record_region(c, PanelAction::plain(ActionKind::OpenPortal), portal);
  // The log-in region exists only while logged out, so afterwards a press there finds no link.
  if (!state.logged_in) {
    const PanelRect login{px(c, 240), top, px(c, 280), bottom};
    draw_text(c, "登录", login, palette::kAccent, kFontSmall, text_format::kLeftMiddle);
    record_region(c, PanelAction::plain(ActionKind::OpenLogin), login);
  }
  // Any tab other than 0 shows the toolbox name; the count is the size of model.visible.
  const std::string right = state.tab != 0 ? std::string("AI 工具箱") : fmt::format("{} 个话术", state.model.visible.size());
  draw_text(c, right, {width - px(c, 95), top, width - px(c, 10), bottom}, palette::kFaint, kFontSmall,
            text_format::kRightMiddle);
}

}  // namespace panel
