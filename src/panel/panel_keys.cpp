// Tab, Enter, Esc, Up and Down over the panel's state.
#include "panel/panel_keys.h"

#include <algorithm>

#include "panel/dialog_focus.h"
#include "panel/panel_style.h"

namespace panel {

namespace {

// Turns one key press into changes of the panel state and calls through KeyPorts, and reports
// whether the key did anything. Enter and Esc first look at what is open, because a dialog, the
// management page and the list give them different meanings. The arrows store the new selection
// together with the scroll offset that keep_in_view works out for it, and a later Enter pastes
// that selection.
constexpr double kRowPitchPx = 58;
constexpr double kTitleBarPx = 46;
constexpr double kTabBarPx = 34;
constexpr double kSearchAndChipsPx = 110;
constexpr double kFooterPx = 40;
constexpr double kSmallestViewportPx = 100;

int32_t visible_rows(const PanelState& s) { return static_cast<int32_t>(s.model.visible.size()); }

bool enter(PanelState& s, const KeyPorts& p) {
  // In a one-line field of a dialog Enter is the dialog's submit; nowhere else in a dialog.
  if (enter_confirms_dialog(s)) {
    if (p.dispatch) p.dispatch(PanelAction::plain(ActionKind::SubmitDialog));
    return true;
  }
  if (s.dialog.kind != DialogKind::None || s.manage_open || s.tab != 0) return false;
  // A negative selection counts as row 0, so Enter then pastes the first visible reply.
  const int32_t row = std::max(s.model.selected, 0);
  if (row >= visible_rows(s)) return false;
  if (p.dispatch) p.dispatch(PanelAction::at(ActionKind::PasteReply, static_cast<size_t>(row)));
  return true;
}

bool escape(PanelState& s, const KeyPorts& p) {
  // One layer closes per press: with an option list open in a dialog, the first Esc closes the
  // list and the second the dialog.
  if (s.option_open) {
    s.option_open = false;
  } else if (s.dialog.kind != DialogKind::None) {
    s.dialog = PanelDialog{};
  } else if (s.manage_open) {
    s.manage_open = false;
  } else {
    if (p.hide_window) p.hide_window();
    PANEL_VISIBLE.store(false);
  }
  if (p.hide_inline_edits) p.hide_inline_edits();
  return true;
}

bool move_selection(PanelState& s, int32_t step) {
  const int32_t rows = visible_rows(s);
  // The empty list must leave here, since std::clamp needs an upper bound, rows - 1, that is not
  // below 0.
  if (s.tab != 0 || rows == 0) return false;
  PanelModel& m = s.model;
  m.selected = std::clamp(m.selected + step, 0, rows - 1);
  m.list_scroll = keep_in_view(m.selected, m.list_scroll, s.back_size.height, s.dpi);
  return true;
}

}  // namespace

int32_t keep_in_view(int32_t selected, int32_t list_scroll, int32_t client_height, double dpi) {
  const int32_t h = scale_px(kRowPitchPx, dpi);
  const int32_t chrome = scale_px(kTitleBarPx, dpi) + scale_px(kTabBarPx, dpi) + scale_px(kFooterPx, dpi) +
                         scale_px(kSearchAndChipsPx, dpi);
  const int32_t viewport = std::max(client_height - chrome, scale_px(kSmallestViewportPx, dpi));
  const int32_t top = std::max(selected, 0) * h;
  if (top < list_scroll) return top;
  // At a scale of 1 and a client height of 600 the viewport is 600 - 230 = 370. Row 7 spans 406 to
  // 464, so an offset of 0 becomes 464 - 370 = 94, which puts the row's bottom on the viewport's
  // edge.
  if (top + h > list_scroll + viewport) return top + h - viewport;
  return list_scroll;
}

bool handle_panel_key(PanelState& s, uint32_t key, const KeyPorts& p, bool shift) {
  switch (key) {
    case kKeyTab:
      return tab_to_next_field(s, shift);
    case kKeyEnter:
      return enter(s, p);
    case kKeyEscape:
      return escape(s, p);
    case kKeyUp:
      return move_selection(s, -1);
    case kKeyDown:
      return move_selection(s, +1);
    default:
      return false;
  }
}

}  // namespace panel
