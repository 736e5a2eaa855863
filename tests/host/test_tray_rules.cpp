// The tray: what each icon event logs and does, and what each menu item does, with and without
// a session.
#include <gtest/gtest.h>

#include "app/tray_rules.h"

namespace {

using shell::ButtonState;
using shell::MouseButton;
using shell::TrayEvent;
using shell::TrayEventKind;
using S = app::TrayStep;

// Vectors compare element by element, so the order of these steps is part of what the tests
// demand, not just which steps occur.
const std::vector<S> kShowWithFocus{S::LogShowLine, S::SetManualShow, S::ClearBallState, S::ShowMainUi, S::HideBall};
const std::vector<S> kLogin{S::ShowLoginWindow};

TEST(TrayIconEvents, LogLineAndSteps) {
  struct Case {
    TrayEvent event;
    std::optional<std::string> line;
    std::vector<S> with_token, without_token;
  };
  // A left click acts on release only: Down is logged but has no steps, so one press and release
  // shows the UI once. Right and middle clicks are logged without steps, and pointer movement is
  // not even logged. The session only changes what a left click or left double-click does.
  const Case cases[] = {
      {{TrayEventKind::Click, MouseButton::Left, ButtonState::Up}, "[tray] Click Left Up", kShowWithFocus, kLogin},
      {{TrayEventKind::Click, MouseButton::Left, ButtonState::Down}, "[tray] Click Left Down", {}, {}},
      {{TrayEventKind::Click, MouseButton::Right, ButtonState::Up}, "[tray] Click Right Up", {}, {}},
      {{TrayEventKind::Click, MouseButton::Right, ButtonState::Down}, "[tray] Click Right Down", {}, {}},
      {{TrayEventKind::Click, MouseButton::Middle, ButtonState::Up}, "[tray] Click Middle Up", {}, {}},
      {{TrayEventKind::DoubleClick, MouseButton::Left}, "[tray] DoubleClick Left", kShowWithFocus, kLogin},
      {{TrayEventKind::DoubleClick, MouseButton::Right}, "[tray] DoubleClick Right", {}, {}},
      {{TrayEventKind::Enter}, std::nullopt, {}, {}},
      {{TrayEventKind::Move}, std::nullopt, {}, {}},
      {{TrayEventKind::Leave}, std::nullopt, {}, {}},
  };
  for (const auto& c : cases) {
    // The three pointer events have no log line, so they share this fallback label in a failure
    // message.
    SCOPED_TRACE(c.line.value_or("pointer event"));
    EXPECT_EQ(app::tray_event_log_line(c.event), c.line);
    EXPECT_EQ(app::tray_icon_steps(c.event, true), c.with_token);
    EXPECT_EQ(app::tray_icon_steps(c.event, false), c.without_token);
  }
}

TEST(TrayMenuEvents, StepsByItem) {
  struct Case { const char* id; std::vector<S> with_token, without_token; };
  // Unlike the icon's steps, "show" here has no LogShowLine and adds ClearChatHiddenNoted, so
  // `kShowWithFocus` cannot be reused. Ids match exactly: "Quit" yields nothing where "quit"
  // yields Exit. Both "login" and "quit" give the same steps with or without a token.
  const Case cases[] = {
      {"show",
       {S::SetManualShow, S::ClearBallState, S::ClearChatHiddenNoted, S::ShowMainUi, S::HideBall},
       kLogin},
      {"login", {S::EnterLoggedOutUi}, {S::EnterLoggedOutUi}},
      {"quit", {S::Exit}, {S::Exit}},
      {"Quit", {}, {}},
      {"", {}, {}},
      {"tray-1", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(app::tray_menu_steps(c.id, true), c.with_token);
    EXPECT_EQ(app::tray_menu_steps(c.id, false), c.without_token);
  }
}

}  // namespace
