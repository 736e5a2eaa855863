// The toast's lifetime and its pill.
#include "panel/panel_toast.h"

#include <algorithm>

namespace panel {

// Keeps one toast in the panel state as an optional text and its start time. Setting overwrites
// both, so a new text also restarts the time. Expiry is tested on drawing too, so a stale toast is
// dropped instead of painted.
void set_toast(PanelState& state, std::string text, SteadyTime now) {
  state.toast_text = std::move(text);
  state.toast_since = now;
}

bool toast_expired(SteadyTime since, SteadyTime now) {
  // A now earlier than since counts as age zero, so the toast stays.
  const auto elapsed = std::max(now - since, SteadyTime::duration::zero());
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
  // Exactly 2 s and 500000000 ns gives 2.5, which has not expired yet.
  const float age = static_cast<float>(secs.count()) + static_cast<float>(nanos.count()) / 1e9f;
  return age > 2.5f;
}

bool expire_toast(PanelState& state, SteadyTime now) {
  if (!state.toast_text || !toast_expired(state.toast_since, now)) return false;
  state.toast_text.reset();
  return true;
}

void draw_toast(Canvas& c, PanelState& state, PanelSize client, SteadyTime now) {
  if (!state.toast_text || expire_toast(state, now)) return;
  const int32_t tw = text_width(c, *state.toast_text, kFontBody);
  const int32_t w = std::min(client.width - px(c, 24), tw + px(c, 28));
  const int32_t top = client.height - px(c, 96);
  // Halving the difference and the sum keeps the width: client 300 and w 101 give 99 to 200.
  const PanelRect pill{(client.width - w) / 2, top, (client.width + w) / 2, top + px(c, 34)};
  fill_round_rect(c, pill, 8, palette::kToast);
  draw_text(c, *state.toast_text, pill, palette::kWhite, kFontBody, text_format::kCentred);
  record_region(c, PanelAction::plain(ActionKind::Block), pill);
}

}  // namespace panel
