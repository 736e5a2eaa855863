// The two inline edit controls laid over the field being typed in: creation, their text, the
// font they carry, and committing or hiding them.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace panel {

// A hidden, borderless edit at (0, 0), 10 x 10, with `font` and a typing limit of 8000.
HWND create_inline_edit(HWND parent, uint32_t id, HFONT font, bool multi_line);
// The control's whole text as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string edit_text(HWND edit);
void set_inline_edit_font(HWND edit, HFONT font);
// The shown edit's text into its field; the field stays focused. Nothing without a state.
void commit_inline_edit();
// Commits, forgets the focused field and hides both edits. Nothing without a state; no repaint.
void hide_inline_edits();

}  // namespace panel
