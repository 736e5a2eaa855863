// What the inline edits leave in the form: an edit's text goes into its field with LF breaks.
#pragma once
#include <string>
#include <string_view>

#include "panel/panel_state.h"

namespace panel {

// Every CR LF pair becomes one LF; a lone CR stays.
std::string crlf_to_lf(std::string_view text);
// Stores the shown edit's text in the focused field; nothing when no field is focused. The
// field stays focused.
void commit_edit_text(PanelState& state, std::string_view edit_text);

}  // namespace panel
