// What a user can do in the panel: one tagged action per intent with its payload, the clickable
// areas that every paint records with their actions, the area under the mouse, the hit test,
// action equality for the hover rule, and the copy of the open dialog.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "panel/panel_records.h"
#include "panel/panel_style.h"

namespace panel {

// The panel's own numbers for its actions; never stored or sent anywhere.
enum class ActionKind : uint32_t {
  ShowListTab = 1,
  ShowAiTab = 2,
  PickAiTool = 3,
  OpenManage = 4,
  CloseManage = 5,
  NewCategoryInGroup = 7,
  ShowCategory = 9,
  DeleteManagedItem = 10,
  ExportScripts = 11,
  ImportScripts = 12,
  NewScript = 13,
  ClearScripts = 14,
  AddSubAccount = 15,
  Logout = 18,
  SelectGroup = 19,
  SelectCategory = 20,
  NewCategoryHere = 21,
  SelectRow = 22,
  PasteReply = 23,
  SendReply = 24,
  EditReply = 25,
  ToggleFavourite = 26,
  DeleteReply = 27,
  MoveReply = 28,
  NewScriptFromMenu = 29,
  NewCategoryFromMenu = 30,
  DeleteCategory = 31,
  PickAiCount = 32,
  RunAiTool = 33,
  CopyAiResult = 34,
  SendAiResult = 35,
  SaveAiResult = 36,
  ToggleSnap = 37,
  TogglePin = 38,
  MinimizePanel = 39,
  HidePanel = 40,
  OpenPortal = 41,
  OpenLogin = 42,
  SubmitDialog = 43,
  CancelDialog = 44,
  PickOption = 46,
  EditField = 47,
  OpenOptions = 48,
  // Recorded over an opaque overlay (the management page, the toast) so that a press there
  // reaches nothing drawn underneath: no action, no drag, no hover, the arrow cursor.
  Block = 50,
};

// What a kind carries besides its number.
enum class PayloadClass { None, Index, IndexAndDelta, Text };
PayloadClass payload_class(ActionKind kind);

// One user intent. Build it with the helper of its kind's payload class.
struct PanelAction {
  ActionKind kind = ActionKind::ShowListTab;
  int32_t delta = 0;  // MoveReply only: -1 one place up, +1 one place down
  std::variant<std::monostate, size_t, std::string> payload;

  static PanelAction plain(ActionKind kind) { return {kind, 0, std::monostate{}}; }
  static PanelAction at(ActionKind kind, size_t index) { return {kind, 0, index}; }
  static PanelAction text(ActionKind kind, std::string text) { return {kind, 0, std::move(text)}; }
  static PanelAction move_reply(size_t row, int32_t delta) { return {ActionKind::MoveReply, delta, row}; }

  // The payload as its class reads it: 0 and the empty text when absent.
  size_t index() const;
  const std::string& text() const;
};

// A region of this action only stops the point from reaching what lies below it.
inline bool is_block(const PanelAction& action) { return action.kind == ActionKind::Block; }

// A deep copy (a text payload is duplicated).
PanelAction clone_panel_action(const PanelAction& action);
// Same kind and, by the kind's payload class, the same text (byte for byte), index, or index
// and delta; kinds without payload are equal by kind alone.
bool panel_action_eq(const PanelAction& a, const PanelAction& b);

// One clickable area of the last paint.
struct HitRegion {
  PanelAction action;
  PanelRect rect;
};
using HitRegions = std::vector<HitRegion>;

// The areas of the last paint in recording order (what is drawn on top comes later), and the
// position in it of the area under the mouse (-1 none). UI thread only.
extern HitRegions HIT_REGIONS;
extern std::atomic<std::ptrdiff_t> HOVER_REGION;

bool rect_contains(const PanelRect& r, int32_t x, int32_t y);
// The position of the last region containing the point, so that the area drawn on top wins.
std::optional<size_t> hit_test(const HitRegions& regions, int32_t x, int32_t y);
// The action of the region at `hover`, or none when `hover` designates no region.
std::optional<PanelAction> hovered_action(const HitRegions& regions, std::ptrdiff_t hover);
// What a paint does before it draws: note the hovered action, then empty the list.
std::optional<PanelAction> begin_region_list(HitRegions& regions, std::ptrdiff_t hover);

class PanelStateCell;
// A copy of the panel's open dialog (its id copied too); no dialog without a panel state.
PanelDialog current_dialog(PanelStateCell& cell);
PanelDialog current_dialog();

}  // namespace panel
