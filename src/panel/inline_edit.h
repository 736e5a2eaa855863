// The inline edits' rules: which of the two edits a field uses and whether it is masked, the
// line breaks between the form (LF) and the system's edit (CR LF), and the order in which an
// edit is opened over a field, committed, hidden and followed while the user types. The
// controls themselves are reached through ports.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "panel/panel_state.h"
#include "panel/panel_style.h"

namespace panel {

// The mask shown for each character of the new team member's password.
inline constexpr char16_t kPasswordMask = u'●';

// Every CR LF pair becomes one LF; a lone CR stays.
std::string crlf_to_lf(std::string_view text);
// Every LF not already after a CR becomes CR LF, so that the system's edit breaks the line
// there; a lone CR stays.
std::string lf_to_crlf(std::string_view text);
// The long texts use the multi-line edit; every other field the single-line one.
bool uses_multiline_edit(std::string_view field);
// The field whose characters are masked while typed and wherever its text is shown.
bool masked_field(std::string_view field);
// The field's text, or the default when it has no entry or an empty one.
std::string form_value(const FormFields& form, std::string_view field, std::string_view fallback);
// The same in the panel's own form; the default before the panel's state exists.
std::string form_value(std::string_view field, std::string_view fallback);

// Stores the shown edit's text in the focused field (LF breaks); nothing when no field is
// focused. The field stays focused.
void commit_edit_text(PanelState& state, std::string_view edit_text);

// The two edits, `multi` naming which one.
struct EditPorts {
  std::function<std::string(bool multi)> text;                   // the control's whole text
  std::function<void(bool multi)> hide;
  std::function<void(bool multi, PanelRect at)> place;           // moved and sized, with repaint
  std::function<void(bool masked)> mask_single;                  // the single-line edit's mask
  std::function<void(bool multi, std::string_view text)> put_text;  // may raise change notes at once
  std::function<void(bool multi)> show_and_focus;                // caret after the end, nothing selected
  std::function<void()> repaint;
  std::function<void(PanelModel&)> refilter;                     // the list after a search change
};

void commit_inline_edit(PanelState& state, const EditPorts& ports);
// Commits, then forgets the focused field and hides both edits. No repaint.
void hide_inline_edits(PanelState& state, const EditPorts& ports);
// Lays the field's edit over `at` (at least 10 x 10) with the field's text, after committing the
// edit shown so far and closing an open option list.
void open_inline_edit(PanelState& state, const std::string& field, PanelRect at, const EditPorts& ports);
// A change notification of an edit: its text goes into the focused field, and a search change
// refilters the list. True when the panel must be repainted.
bool edit_changed(PanelState& state, const EditPorts& ports);

}  // namespace panel
