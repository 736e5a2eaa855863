// The toast: a short text at the bottom of the panel for two and a half seconds, at most one at
// a time, the newest winning; when it expires, and the pill it is drawn in.
#pragma once
#include <chrono>
#include <string>

#include "panel/panel_canvas.h"
#include "panel/panel_state.h"

namespace panel {

using SteadyTime = std::chrono::steady_clock::time_point;

// Replaces any toast with `text`, shown from `now`.
void set_toast(PanelState& state, std::string text, SteadyTime now);
// More than 2.5 s (measured in seconds with their fraction) have passed since `since`.
bool toast_expired(SteadyTime since, SteadyTime now);
// Drops an expired toast; true when one was dropped.
bool expire_toast(PanelState& state, SteadyTime now);

// Drops an expired toast, else draws the pill centred above the bottom of a client area of
// `client` and records a block over it, so that a press on the pill reaches nothing below.
void draw_toast(Canvas& c, PanelState& state, PanelSize client, SteadyTime now);

}  // namespace panel
