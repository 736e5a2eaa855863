// The inline edits' controls and their messages.
#include "panel/inline_edit_win.h"

#include <atomic>
#include <vector>

#include "common/text.h"
#include "common/text_win.h"
#include "common/white_brush_win.h"
#include "library/panel_model.h"
#include "panel/inline_edit.h"
#include "panel/panel_messages.h"
#include "panel/panel_state.h"
#include "panel/panel_window_win.h"

namespace panel {

namespace {

// Provides the Win32 side of the inline edits. create_inline_edit makes a control and subclasses
// it; the commit, hide and open functions here look up the panel's state and window parts, build
// the ports and call the overload that holds the rules. In the other direction, the subclass posts
// the dialog and list keys to the parent window, while the control's EN_CHANGE notes arrive
// through on_edit_command.
constexpr DWORD kSingleLineStyle = WS_CHILD | ES_AUTOHSCROLL;
constexpr DWORD kMultiLineStyle =
    WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN;
constexpr WPARAM kTypingLimit = 8000;
constexpr COLORREF kEditText = RGB(0x1F, 0x22, 0x29);

// The control's own procedure; both edits are of one class, so one cell serves both.
std::atomic<WNDPROC> EDIT_BASE_PROC{nullptr};

HWND edit_of(const PanelWindowParts& parts, bool multi) { return multi ? parts.edit_multi : parts.edit_single; }

// The lambdas keep a pointer to `parts`, so the ports must not outlive it. The callers here build
// them for a single call.
EditPorts edit_ports(PanelWindowParts& parts) {
  EditPorts p;
  PanelWindowParts* w = &parts;
  p.text = [w](bool multi) { return edit_text(edit_of(*w, multi)); };
  p.hide = [w](bool multi) { ShowWindow(edit_of(*w, multi), SW_HIDE); };
  p.place = [w](bool multi, PanelRect at) {
    // MoveWindow takes a width and a height, the rectangle holds edges: left 20 and right 120 give
    // 100.
    MoveWindow(edit_of(*w, multi), at.left, at.top, at.right - at.left, at.bottom - at.top, TRUE);
  };
  p.mask_single = [w](bool masked) {
    // A mask of 0 shows plain characters again, needed because the same control serves the other
    // single-line fields after the password.
    SendMessageW(w->edit_single, EM_SETPASSWORDCHAR, masked ? static_cast<WPARAM>(kPasswordMask) : 0, 0);
  };
  p.put_text = [w](bool multi, std::string_view text) {
    SetWindowTextW(edit_of(*w, multi), vel::wide(text).c_str());
  };
  p.show_and_focus = [w](bool multi) {
    HWND edit = edit_of(*w, multi);
    ShowWindow(edit, SW_SHOW);
    // Both ends of the selection at the text's length leave nothing selected and the caret at the
    // end. EM_SETSEL does not scroll, so EM_SCROLLCARET brings the caret into view.
    const LRESULT end = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    SetFocus(edit);
  };
  p.repaint = repaint_panel;
  p.refilter = library::refilter_templates;
  return p;
}

}  // namespace

HWND create_inline_edit(HWND parent, uint32_t id, HFONT font, bool multi_line) {
  // For a child window the menu argument carries the control's id, which comes back in the low
  // word of WM_COMMAND's wParam.
  HWND edit = CreateWindowExW(0, L"EDIT", L"", multi_line ? kMultiLineStyle : kSingleLineStyle, 0, 0, 10, 10, parent,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  set_inline_edit_font(edit, font);
  // The limit holds for typing only; a longer text put in with SetWindowTextW is not cut.
  SendMessageW(edit, EM_LIMITTEXT, kTypingLimit, 0);
  if (edit) {
    // The call returns the procedure it replaces. It is kept because edit_subclass_proc passes on
    // to it whatever it does not handle itself.
    const LONG_PTR own = SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit_subclass_proc));
    EDIT_BASE_PROC.exchange(reinterpret_cast<WNDPROC>(own));
  }
  return edit;
}

LRESULT CALLBACK edit_subclass_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN && (wp == VK_TAB || wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_UP || wp == VK_DOWN)) {
    // Posted, not sent, so the panel acts on the key after this procedure has returned.
    // GetKeyState is negative while the key is down.
    PostMessageW(GetParent(hwnd), WM_PANEL_EDIT_KEY, wp, GetKeyState(VK_SHIFT) < 0 ? 1 : 0);
    return 0;
  }
  // The character arrives as a message of its own, so swallowing the key press does not stop it.
  // Enter's character is let through, which is how the multi-line edit still gets its line breaks.
  if (msg == WM_CHAR && wp == L'\t') return 0;
  if (WNDPROC own = EDIT_BASE_PROC.load()) return CallWindowProcW(own, hwnd, msg, wp, lp);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

std::string edit_text(HWND edit) {
  const LRESULT length = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
  if (length < 1) return {};
  // One unit more than the length, for the terminator that WM_GETTEXT counts in the buffer size.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(edit, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  std::u16string units;
  // WM_GETTEXTLENGTH may report more than the text holds, so the copy ends at the terminator, not
  // at the buffer's end.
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
  if (!state || !parts) return;
  commit_inline_edit(*state, edit_ports(*parts));
}

void hide_inline_edits() {
  PanelState* state = PANEL_STATE.get();
  PanelWindowParts* parts = panel_window_parts();
  if (!state || !parts) return;
  hide_inline_edits(*state, edit_ports(*parts));
}

void open_inline_edit(const std::string& field, PanelRect at) {
  PanelState* state = PANEL_STATE.get();
  PanelWindowParts* parts = panel_window_parts();
  if (!state || !parts) return;
  open_inline_edit(*state, field, at, edit_ports(*parts));
}

LRESULT on_edit_command(WPARAM wp) {
  const UINT id = LOWORD(wp);
  // The high word is the notification code; other notes, such as those of focus, are ignored.
  if (HIWORD(wp) != EN_CHANGE || (id != kEditSingleId && id != kEditMultiId)) return 0;
  PanelState* state = PANEL_STATE.get();
  PanelWindowParts* parts = panel_window_parts();
  if (!state || !parts) return 0;
  // A search change rebuilds the rows: they are painted before the next press can hit them.
  if (edit_changed(*state, edit_ports(*parts))) repaint_panel_now();
  return 0;
}

LRESULT on_edit_colour(HDC dc) {
  SetTextColor(dc, kEditText);
  // This colour fills behind the characters and the returned brush the rest of the control, so the
  // two must match or the text would stand in boxes.
  SetBkColor(dc, RGB(0xFF, 0xFF, 0xFF));
  return reinterpret_cast<LRESULT>(vel::white_brush());
}

}  // namespace panel
