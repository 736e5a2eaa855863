// The inline edits' controls.
#include "panel/inline_edit_win.h"

#include <vector>

#include "common/text.h"
#include "panel/inline_edit.h"
#include "panel/panel_state.h"
#include "panel/panel_window_win.h"

namespace panel {

namespace {

constexpr DWORD kSingleLineStyle = WS_CHILD | ES_AUTOHSCROLL;
constexpr DWORD kMultiLineStyle =
    WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN;
constexpr WPARAM kTypingLimit = 8000;

HWND shown_edit(const PanelState& state, const PanelWindowParts& parts) {
  return state.focused_multiline ? parts.edit_multi : parts.edit_single;
}

}  // namespace

HWND create_inline_edit(HWND parent, uint32_t id, HFONT font, bool multi_line) {
  HWND edit = CreateWindowExW(0, L"EDIT", L"", multi_line ? kMultiLineStyle : kSingleLineStyle, 0, 0, 10, 10, parent,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  set_inline_edit_font(edit, font);
  SendMessageW(edit, EM_LIMITTEXT, kTypingLimit, 0);
  return edit;
}

std::string edit_text(HWND edit) {
  const LRESULT length = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
  if (length < 1) return {};
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(edit, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  std::u16string units;
  for (wchar_t unit : buffer) {
    if (unit == L'\0') break;
    units.push_back(static_cast<char16_t>(unit));
  }
  return vel::utf16_to_utf8(units);
}

void set_inline_edit_font(HWND edit, HFONT font) {
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void commit_inline_edit() {
  PanelState* state = PANEL_STATE.get();
  PanelWindowParts* parts = panel_window_parts();
  if (!state || !parts || !state->focused_field) return;
  commit_edit_text(*state, edit_text(shown_edit(*state, *parts)));
}

void hide_inline_edits() {
  PanelState* state = PANEL_STATE.get();
  PanelWindowParts* parts = panel_window_parts();
  if (!state || !parts) return;
  commit_inline_edit();
  if (!state->focused_field) return;
  state->focused_field.reset();
  ShowWindow(parts->edit_single, SW_HIDE);
  ShowWindow(parts->edit_multi, SW_HIDE);
}

}  // namespace panel
