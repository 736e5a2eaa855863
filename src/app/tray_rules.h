// What the tray's icon and menu events do: the log line of an event and the steps of each action,
// decided from the event and whether a session token is present.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/notify_area.h"
#include "docking/panel_flags.h"

namespace app {

enum class TrayStep {
  LogShowLine,           // "[tray] 唤出主界面（托盘点击 · 已登录分支）"
  SetManualShow,         // docking::ManualShowState := true
  ClearBallState,        // docking::BallState := false
  ClearChatHiddenNoted,  // the docking loop's note that the chat window went away
  ShowMainUi,            // show_main_ui with focus
  HideBall,              // WM_BALL_HIDE to the ball when its window exists
  ShowLoginWindow,
  EnterLoggedOutUi,
  Exit,                  // the shell's exit with code 0
};

// "[tray] Click Left Up", "[tray] DoubleClick Left"; pointer enter, move and leave log nothing.
std::optional<std::string> tray_event_log_line(const shell::TrayEvent& event);
std::vector<TrayStep> tray_icon_steps(const shell::TrayEvent& event, bool has_token);
std::vector<TrayStep> tray_menu_steps(std::string_view item_id, bool has_token);

}  // namespace app
