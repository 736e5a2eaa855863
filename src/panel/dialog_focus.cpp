// The dialogs' text fields, the edit waiting for the first one or the next one, and Enter.
#include "panel/dialog_focus.h"

#include <algorithm>
#include <array>

#include "panel/inline_edit.h"

namespace panel {

namespace {

// Decides which dialog field gets the edit, without touching a control. The tables of fields per
// dialog kind drive it: open_dialog and tab_to_next_field leave a name in `edit_when_drawn`, and
// take_waiting_edit pairs that name with a rectangle once a paint has produced hit regions.
// `focused_field` is only read here; laying the edit over the field is left to whoever takes the
// WaitingEdit.
constexpr std::array<std::string_view, 2> kScriptFields{"dlg_title", "dlg_content"};
constexpr std::array<std::string_view, 1> kCategoryFields{"dlg_name"};
constexpr std::array<std::string_view, 2> kMemberFields{"sa_name0", "sa_pwd0"};

bool of_dialog(DialogKind kind, std::string_view field) {
  const auto fields = dialog_text_fields(kind);
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

}  // namespace

std::span<const std::string_view> dialog_text_fields(DialogKind kind) {
  switch (kind) {
    case DialogKind::ScriptEditor: return kScriptFields;
    case DialogKind::CategoryEditor: return kCategoryFields;
    case DialogKind::NewSubAccount: return kMemberFields;
    case DialogKind::None: break;
  }
  return {};
}

void open_dialog(PanelState& s, PanelDialog dialog) {
  // The span points at a constant table, not into `dialog`, so it stays valid after the move.
  const auto fields = dialog_text_fields(dialog.kind);
  s.dialog = std::move(dialog);
  if (fields.empty()) {
    s.edit_when_drawn.reset();
  } else {
    s.edit_when_drawn = std::string(fields.front());
  }
}

bool tab_to_next_field(PanelState& s, bool backwards) {
  const auto fields = dialog_text_fields(s.dialog.kind);
  if (fields.empty() || s.option_open) return false;
  const size_t n = fields.size();
  // A focused field that is not one of this dialog's counts as no field in edit.
  const auto at = s.focused_field ? std::find(fields.begin(), fields.end(), *s.focused_field) : fields.end();
  size_t next = backwards ? n - 1 : 0;
  // Going back adds n - 1 instead of subtracting 1, so the unsigned index cannot wrap: with two
  // fields, 0 becomes (0 + 1) % 2 = 1. A dialog with one field comes back to it.
  if (at != fields.end()) next = (static_cast<size_t>(at - fields.begin()) + (backwards ? n - 1 : 1)) % n;
  s.edit_when_drawn = std::string(fields[next]);
  return true;
}

bool enter_confirms_dialog(const PanelState& s) {
  if (s.dialog.kind == DialogKind::None || s.option_open || !s.focused_field) return false;
  const std::string& field = *s.focused_field;
  // In "dlg_content", a multi-line field, Enter therefore does not confirm.
  return of_dialog(s.dialog.kind, field) && !uses_multiline_edit(field);
}

std::optional<WaitingEdit> take_waiting_edit(PanelState& s, const HitRegions& regions) {
  if (!s.edit_when_drawn) return std::nullopt;
  // Moving the text out leaves the optional set; the reset is what ends the wait.
  const std::string field = std::move(*s.edit_when_drawn);
  s.edit_when_drawn.reset();
  if (!of_dialog(s.dialog.kind, field) || s.option_open) return std::nullopt;
  // The last region of the field: what is drawn on top takes the press, and the edit.
  for (size_t i = regions.size(); i-- > 0;) {
    const HitRegion& r = regions[i];
    if (r.action.kind == ActionKind::EditField && r.action.text() == field) return WaitingEdit{field, r.rect};
  }
  return std::nullopt;
}

}  // namespace panel
