// Line breaks, the field catalogue's edit rules, and opening, committing and following an edit.
#include "panel/inline_edit.h"

#include <algorithm>

namespace panel {

namespace {

// Keeps the form as the store of the fields' text, with two edit controls as views of whichever
// field is focused. Text goes out through lf_to_crlf when an edit opens and comes back through
// crlf_to_lf on a change or a commit. `focused_field` says where incoming text belongs and
// `focused_multiline` which control it is read from, so the old field must be committed before
// either is changed.
constexpr int32_t kSmallestEditPx = 10;

// Without a text port this is an empty string, which a commit then stores.
std::string shown_text(const PanelState& s, const EditPorts& p) {
  return p.text ? p.text(s.focused_multiline) : std::string();
}

}  // namespace

std::string crlf_to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the CR is skipped; the next turn copies the LF. CR CR LF so becomes CR LF, the first CR
    // not being part of the pair.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::string lf_to_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    // An LF after a CR is left alone, so text already converted passes through unchanged.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

bool uses_multiline_edit(std::string_view field) {
  return field == "ai_msg" || field == "polish_msg" || field == "dlg_content" || field == "moments_msg";
}

bool masked_field(std::string_view field) { return field == "sa_pwd0"; }

std::string form_value(const FormFields& form, std::string_view field, std::string_view fallback) {
  const auto it = form.find(field);
  if (it != form.end() && !it->second.empty()) return it->second;
  return std::string(fallback);
}

std::string form_value(std::string_view field, std::string_view fallback) {
  const PanelState* state = PANEL_STATE.get();
  return state ? form_value(state->form, field, fallback) : std::string(fallback);
}

void commit_edit_text(PanelState& state, std::string_view edit_text) {
  if (!state.focused_field) return;
  state.form[*state.focused_field] = crlf_to_lf(edit_text);
}

void commit_inline_edit(PanelState& s, const EditPorts& p) {
  if (!s.focused_field) return;
  commit_edit_text(s, shown_text(s, p));
}

void hide_inline_edits(PanelState& s, const EditPorts& p) {
  commit_inline_edit(s, p);
  if (!s.focused_field) return;
  // Cleared before the hiding, so a change note raised meanwhile finds no field and edit_changed
  // ignores it.
  s.focused_field.reset();
  if (p.hide) {
    p.hide(false);
    p.hide(true);
  }
}

void open_inline_edit(PanelState& s, const std::string& field, PanelRect at, const EditPorts& p) {
  const bool multi = uses_multiline_edit(field);
  // Comes before the lookup of the stored text: reopening the same field then shows what was just
  // typed. It must also precede put_text, which may overwrite the control being read.
  commit_inline_edit(s, p);
  s.option_open = false;
  // Putting the text in raises a change note at once, while the previous field is still the
  // focused one: it must not land there.
  s.suppress_edit_change = true;
  const auto stored = s.form.find(field);
  const std::string text = stored == s.form.end() ? std::string() : stored->second;
  // Only the other kind of edit is hidden; two fields of the same kind share one control, which is
  // moved and refilled.
  if (p.hide) p.hide(!multi);
  // Only the right and bottom edges give way: a field from 100 to 104 gets an edit from 100 to
  // 110.
  const PanelRect placed{at.left, at.top, at.left + std::max(at.right - at.left, kSmallestEditPx),
                         at.top + std::max(at.bottom - at.top, kSmallestEditPx)};
  if (p.place) p.place(multi, placed);
  if (!multi && p.mask_single) p.mask_single(masked_field(field));
  if (p.put_text) p.put_text(multi, lf_to_crlf(text));
  if (p.show_and_focus) p.show_and_focus(multi);
  s.focused_field = field;
  s.focused_multiline = multi;
  s.suppress_edit_change = false;
  if (p.repaint) p.repaint();
}

bool edit_changed(PanelState& s, const EditPorts& p) {
  if (s.suppress_edit_change || !s.focused_field) return false;
  commit_edit_text(s, shown_text(s, p));
  if (*s.focused_field == "search") {
    // Taken from the form after the commit, so the search sees the text with LF breaks.
    s.model.search_text = s.form[*s.focused_field];
    if (p.refilter) p.refilter(s.model);
  }
  return true;
}

}  // namespace panel
