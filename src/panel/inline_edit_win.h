// The two inline edit controls laid over the field being typed in: creation with their subclass,
// their text, the font they carry, opening one over a field, committing or hiding them, and the
// panel window's handling of their change notes and colours.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "panel/panel_style.h"

namespace panel {

// A hidden, borderless edit at (0, 0), 10 x 10, with `font` and a typing limit of 8000, its
// window procedure replaced by edit_subclass_proc.
HWND create_inline_edit(HWND parent, uint32_t id, HFONT font, bool multi_line);
// Hands Tab, Enter, Esc, Up and Down to the panel (WM_PANEL_EDIT_KEY, with whether Shift is
// held) and swallows them, and the tab character Tab would type; everything else goes to the
// control's own procedure.
LRESULT CALLBACK edit_subclass_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// The control's whole text as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string edit_text(HWND edit);
void set_inline_edit_font(HWND edit, HFONT font);
// The shown edit's text into its field; the field stays focused. Nothing without a state.
void commit_inline_edit();
// Commits, forgets the focused field and hides both edits. Nothing without a state; no repaint.
void hide_inline_edits();
// A press on a text field: the field's edit over `at` with its text, the caret at its end.
void open_inline_edit(const std::string& field, PanelRect at);

// WM_COMMAND: an edit's change note stores its text (and refilters for the search box).
LRESULT on_edit_command(WPARAM wp);
// WM_CTLCOLOREDIT: dark text on white, with the process's white brush.
LRESULT on_edit_colour(HDC dc);

}  // namespace panel
