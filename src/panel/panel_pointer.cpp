// Cursor, hover, press, wheel.
#include "panel/panel_pointer.h"

#include <algorithm>

#include "panel/panel_options.h"
#include "panel/panel_style.h"

namespace panel {

namespace {

// Answers mouse questions from the regions of the last paint: a hit test finds the region under
// the point, and its action decides cursor, hover and press. A block counts as blank for cursor
// and hover but still swallows a press. Wheel turns go to an open option list first, otherwise to
// one page's scroll offset.
constexpr double kTitleZonePx = 46;
constexpr double kWheelStepPx = 48;

// The pointer refers into the list and is valid only while that list is unchanged.
const HitRegion* region_at(const HitRegions& regions, int32_t x, int32_t y) {
  const std::optional<size_t> hit = hit_test(regions, x, y);
  return hit ? &regions[*hit] : nullptr;
}

}  // namespace

CursorShape cursor_at(const HitRegions& regions, int32_t x, int32_t y) {
  const HitRegion* r = region_at(regions, x, y);
  if (!r || is_block(r->action)) return CursorShape::Arrow;
  return r->action.kind == ActionKind::EditField ? CursorShape::IBeam : CursorShape::Hand;
}

std::ptrdiff_t hover_at(const HitRegions& regions, int32_t x, int32_t y) {
  const std::optional<size_t> hit = hit_test(regions, x, y);
  if (!hit || is_block(regions[*hit].action)) return -1;
  return static_cast<std::ptrdiff_t>(*hit);
}

Press plan_press(const HitRegions& regions, int32_t x, int32_t y, double dpi) {
  Press press;
  if (const HitRegion* r = region_at(regions, x, y)) {
    // Cloned so that the press outlives the region list, which the next paint replaces.
    press.action = clone_panel_action(r->action);
    press.rect = r->rect;
    if (is_block(r->action)) {
      press.kind = Press::Swallow;
    } else {
      press.kind = r->action.kind == ActionKind::EditField ? Press::OpenEdit : Press::Dispatch;
    }
    return press;
  }
  // Reached only where no region was hit, so title bar controls win over dragging. At 96 DPI, y 45
  // drags and y 46 does not.
  press.kind = y < scale_px(kTitleZonePx, dpi) ? Press::StartDrag : Press::Blank;
  return press;
}

int32_t* wheel_target(PanelState& s) {
  if (s.option_open) return nullptr;
  if (s.manage_open) return &s.manage_scroll;
  if (s.tab == 1) return &s.ai_scroll;
  return &s.model.list_scroll;
}

bool apply_wheel(PanelState& s, int16_t delta, double dpi) {
  if (s.option_open) return scroll_option_list(s, delta, dpi);
  int32_t* offset = wheel_target(s);
  if (!offset) return false;
  const int64_t step = scale_px(kWheelStepPx, dpi);
  // No content limit applies here; the next paint lowers an offset that went too far.
  const int64_t moved = static_cast<int64_t>(*offset) + (delta > 0 ? -step : step);
  *offset = static_cast<int32_t>(std::clamp<int64_t>(moved, 0, INT32_MAX));
  return true;
}

}  // namespace panel
