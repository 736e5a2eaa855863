// Action payloads, equality, the region list with its hit test, and the open dialog's copy.
#include "panel/panel_action.h"

#include "panel/panel_state.h"

namespace panel {

// Holds the record of what can be pressed and turns points back into actions. A paint first calls
// begin_region_list, which saves the hovered action and empties the list, then appends its regions
// in drawing order. hit_test gives a position in that list and hovered_action reads one back, so a
// position only has meaning against the list it was found in.
HitRegions HIT_REGIONS;
std::atomic<std::ptrdiff_t> HOVER_REGION{-1};

// A kind that is not listed falls to None, and panel_action_eq then treats two actions of that
// kind as equal whatever index or text they carry. A new kind with a payload therefore needs its
// case here.
PayloadClass payload_class(ActionKind kind) {
  switch (kind) {
    case ActionKind::PickAiTool:
    case ActionKind::SelectRow:
    case ActionKind::PasteReply:
    case ActionKind::SendReply:
    case ActionKind::EditReply:
    case ActionKind::ToggleFavourite:
    case ActionKind::DeleteReply:
    case ActionKind::PickAiCount:
    case ActionKind::CopyAiResult:
    case ActionKind::SendAiResult:
    case ActionKind::SaveAiResult:
      return PayloadClass::Index;
    case ActionKind::MoveReply:
      return PayloadClass::IndexAndDelta;
    case ActionKind::NewCategoryInGroup:
    case ActionKind::ShowCategory:
    case ActionKind::DeleteManagedItem:
    case ActionKind::SelectGroup:
    case ActionKind::SelectCategory:
    case ActionKind::DeleteCategory:
    case ActionKind::PickOption:
    case ActionKind::EditField:
    case ActionKind::OpenOptions:
      return PayloadClass::Text;
    default:
      return PayloadClass::None;
  }
}

size_t PanelAction::index() const {
  const size_t* i = std::get_if<size_t>(&payload);
  return i ? *i : 0;
}

const std::string& PanelAction::text() const {
  // Static, so that the reference returned for a missing text stays valid after the call.
  static const std::string kNone;
  const std::string* s = std::get_if<std::string>(&payload);
  return s ? *s : kNone;
}

PanelAction clone_panel_action(const PanelAction& action) { return action; }

bool panel_action_eq(const PanelAction& a, const PanelAction& b) {
  if (a.kind != b.kind) return false;
  switch (payload_class(a.kind)) {
    case PayloadClass::Text:
      return a.text() == b.text();
    case PayloadClass::Index:
      return a.index() == b.index();
    case PayloadClass::IndexAndDelta:
      return a.index() == b.index() && a.delta == b.delta;
    case PayloadClass::None:
      break;
  }
  return true;
}

bool rect_contains(const PanelRect& r, int32_t x, int32_t y) {
  // Left and top belong to the area, right and bottom do not: 10 to 20 holds 10 and 19 but not 20,
  // so two touching areas never both claim a point.
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

std::optional<size_t> hit_test(const HitRegions& regions, int32_t x, int32_t y) {
  // The test comes before the decrement: three regions are tried as 2, 1, 0, and an empty list
  // ends the loop at once without the unsigned index wrapping.
  for (size_t i = regions.size(); i-- > 0;) {
    if (rect_contains(regions[i].rect, x, y)) return i;
  }
  return std::nullopt;
}

std::optional<PanelAction> hovered_action(const HitRegions& regions, std::ptrdiff_t hover) {
  if (hover < 0 || static_cast<size_t>(hover) >= regions.size()) return std::nullopt;
  return clone_panel_action(regions[static_cast<size_t>(hover)].action);
}

std::optional<PanelAction> begin_region_list(HitRegions& regions, std::ptrdiff_t hover) {
  // The copy must be made before the clear, which destroys the stored action.
  std::optional<PanelAction> hovered = hovered_action(regions, hover);
  regions.clear();
  return hovered;
}

PanelDialog current_dialog(PanelStateCell& cell) {
  const PanelState* state = cell.require();
  return state ? state->dialog : PanelDialog{};
}

PanelDialog current_dialog() { return current_dialog(PANEL_STATE); }

}  // namespace panel
