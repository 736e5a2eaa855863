// The tray's event-to-action rules.
#include "app/tray_rules.h"

namespace app {

namespace {

const char* button_name(MouseButton b) {
  switch (b) {
    case MouseButton::Left: return "Left";
    case MouseButton::Right: return "Right";
    case MouseButton::Middle: return "Middle";
  }
  return "";
}

}  // namespace

std::optional<std::string> tray_event_log_line(const TrayEvent& event) {
  switch (event.kind) {
    case TrayEventKind::Click:
      return std::string("[tray] Click ") + button_name(event.button) + " " +
             (event.state == ButtonState::Up ? "Up" : "Down");
    case TrayEventKind::DoubleClick:
      return std::string("[tray] DoubleClick ") + button_name(event.button);
    default:
      return std::nullopt;
  }
}

std::vector<TrayStep> tray_icon_steps(const TrayEvent& event, bool has_token) {
  const bool left_release = event.kind == TrayEventKind::Click && event.button == MouseButton::Left &&
                            event.state == ButtonState::Up;
  const bool left_double = event.kind == TrayEventKind::DoubleClick && event.button == MouseButton::Left;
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
