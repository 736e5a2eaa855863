// What the mouse does over the panel, decided from the last paint's regions and the state: the
// cursor, the hovered area, what a left press starts, the title-bar drag and the wheel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "panel/panel_action.h"
#include "panel/panel_state.h"

namespace panel {

enum class CursorShape { Arrow, IBeam, Hand };
// The arrow over blank space and over a block, the I-beam over a text field, else the hand.
CursorShape cursor_at(const HitRegions& regions, int32_t x, int32_t y);

// The region a mouse move hovers: its position, or -1 over blank space or a block.
std::ptrdiff_t hover_at(const HitRegions& regions, int32_t x, int32_t y);

// What a left press does.
struct Press {
  enum Kind {
    OpenEdit,   // lay an inline edit over `rect` for the field named by `action`
    Dispatch,   // commit and hide the edits, then perform `action`
    Swallow,    // a block: nothing at all
    StartDrag,  // blank space in the title band: commit and hide the edits, then drag
    Blank,      // blank space below it: commit and hide the edits
  };
  Kind kind = Blank;
  PanelAction action;
  PanelRect rect;
};
Press plan_press(const HitRegions& regions, int32_t x, int32_t y, double dpi);

// The scroll offset a wheel turn moves: the management page's when it is open, else the AI
// page's on the AI tab, else the list's. None while an option list is open.
int32_t* wheel_target(PanelState& state);
// One wheel message: 48 px up for a positive delta, down for any other, never below 0. While an
// option list is open it moves only the rows of a list too tall to show whole, and nothing else.
// True when the panel must be repainted.
bool apply_wheel(PanelState& state, int16_t delta, double dpi);

}  // namespace panel
