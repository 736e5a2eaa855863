// Committing an inline edit's text into the form.
#include "panel/inline_edit.h"

namespace panel {

std::string crlf_to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

void commit_edit_text(PanelState& state, std::string_view edit_text) {
  if (!state.focused_field) return;
  state.form[*state.focused_field] = crlf_to_lf(edit_text);
}

}  // namespace panel
