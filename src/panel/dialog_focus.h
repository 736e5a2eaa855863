// The dialogs' keyboard: which of a dialog's fields take typing, the first of them waiting for
// the inline edit that the paint after the opening lays over it (the dialog opens ready for the
// keys), Tab moving that edit on to the next of them, and Enter in a one-line field of the open
// dialog confirming it.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "panel/panel_action.h"
#include "panel/panel_state.h"

namespace panel {

// The text fields of a dialog, in the order it draws them; none for no dialog.
std::span<const std::string_view> dialog_text_fields(DialogKind kind);

// Opens `dialog` in place of any open one, its first text field waiting for its edit.
void open_dialog(PanelState& state, PanelDialog dialog);

// Tab in the open dialog: the next of its text fields (the previous one when `backwards`, round
// from the last to the first) waits for its edit, which the next paint opens over it; with no
// field in edit, the first (the last). False when no dialog with text fields is open, or an
// option list is.
bool tab_to_next_field(PanelState& state, bool backwards);

// Enter confirms the open dialog: its edit shows one of the dialog's one-line fields and no
// option list is open.
bool enter_confirms_dialog(const PanelState& state);

// An edit that waits to open, with the rectangle its field was drawn in by the paint that made
// `regions`; none when none waits, the dialog it waited for is closed, or the field was not
// drawn. The wait ends either way.
struct WaitingEdit {
  std::string field;
  PanelRect at;
};
std::optional<WaitingEdit> take_waiting_edit(PanelState& state, const HitRegions& regions);

}  // namespace panel
