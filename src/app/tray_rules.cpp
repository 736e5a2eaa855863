// The tray's event-to-action rules.
#include "app/tray_rules.h"

namespace app {

namespace {

// Decides what a tray event means without carrying it out: the result is a log line or a list of
// steps, which the caller must run in the order given. The answer depends only on the arguments,
// with no shared state. An event or menu id that matches no rule gives an empty list.
const char* button_name(shell::MouseButton b) {
  switch (b) {
    case shell::MouseButton::Left: return "Left";
    case shell::MouseButton::Right: return "Right";
    case shell::MouseButton::Middle: return "Middle";
  }
  return "";
}

}  // namespace

std::optional<std::string> tray_event_log_line(const shell::TrayEvent& event) {
  switch (event.kind) {
    case shell::TrayEventKind::Click:
      return std::string("[tray] Click ") + button_name(event.button) + " " +
             (event.state == shell::ButtonState::Up ? "Up" : "Down");
    case shell::TrayEventKind::DoubleClick:
      return std::string("[tray] DoubleClick ") + button_name(event.button);
    default:
      return std::nullopt;
  }
}

std::vector<TrayStep> tray_icon_steps(const shell::TrayEvent& event, bool has_token) {
  // One left click can arrive as Down and then Up, and only Up acts, so the steps run once: Down
  // gives no steps, Up with a token gives five. A double click counts as a trigger of its own.
  const bool left_release = event.kind == shell::TrayEventKind::Click && event.button == shell::MouseButton::Left &&
                            event.state == shell::ButtonState::Up;
  const bool left_double = event.kind == shell::TrayEventKind::DoubleClick && event.button == shell::MouseButton::Left;
  if (!left_release && !left_double) return {};
  if (!has_token) return {TrayStep::ShowLoginWindow};
  return {TrayStep::LogShowLine, TrayStep::SetManualShow, TrayStep::ClearBallState, TrayStep::ShowMainUi,
          TrayStep::HideBall};
}

std::vector<TrayStep> tray_menu_steps(std::string_view item_id, bool has_token) {
  if (item_id == "show") {
    if (!has_token) return {TrayStep::ShowLoginWindow};
    return {TrayStep::SetManualShow, TrayStep::ClearBallState, TrayStep::ClearChatHiddenNoted,
            TrayStep::ShowMainUi, TrayStep::HideBall};
  }
  if (item_id == "login") return {TrayStep::EnterLoggedOutUi};
  if (item_id == "quit") return {TrayStep::Exit};
  return {};
}

}  // namespace app
