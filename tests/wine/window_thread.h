// Steps of a test run on the thread that owns a window, between two of its messages: the data that
// thread keeps for itself (the native panel's state, its regions, its window parts, its routines)
// is read and changed only there, never from the test's thread while the window's timers may
// paint.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "panel/native_panel_win.h"

namespace testing_support {

namespace window_thread_detail {

// Sent to the window; the hook on its thread runs the step, and the window's own procedure
// takes the message for an unknown one.
inline UINT run_message() {
  static const UINT message = RegisterWindowMessageW(L"VelmarinthTestStepOnWindowThread");
  return message;
}
constexpr WPARAM kStepMark = 0x5EB5;

inline LRESULT CALLBACK run_step_hook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (sent->message == run_message() && sent->wParam == kStepMark) (*reinterpret_cast<std::function<void()>*>(sent->lParam))();
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// The hook on the window's thread while one step runs.
class StepHook {
 public:
  explicit StepHook(DWORD thread) : hook_(SetWindowsHookExW(WH_CALLWNDPROC, run_step_hook, nullptr, thread)) {}
  ~StepHook() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  StepHook(const StepHook&) = delete;
  StepHook& operator=(const StepHook&) = delete;
  explicit operator bool() const { return hook_ != nullptr; }

 private:
  HHOOK hook_;
};

}  // namespace window_thread_detail

// Runs `step` on the thread of `window` and returns what it returns; the caller waits. On the
// window's own thread (a step inside a step) it runs at once. A step that could not be run (the
// window is gone) fails the test and gives a default value.
template <typename Step>
auto on_window_thread(HWND window, Step&& step) -> std::invoke_result_t<Step&> {
  using Result = std::invoke_result_t<Step&>;
  static_assert(!std::is_reference_v<Result>, "a step returns a copy of what it read");
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  if (thread == GetCurrentThreadId()) return step();
  std::optional<std::conditional_t<std::is_void_v<Result>, bool, std::remove_cvref_t<Result>>> result;
  std::function<void()> body = [&] {
    if constexpr (std::is_void_v<Result>) {
      step();
      result = true;
    } else {
      result = step();
    }
  };
  if (thread != 0) {
    window_thread_detail::StepHook hook(thread);
    if (hook) {
      SendMessageW(window, window_thread_detail::run_message(), window_thread_detail::kStepMark,
                   reinterpret_cast<LPARAM>(&body));
    }
  }
  if (!result) ADD_FAILURE() << "the step did not run on the window's thread";
  if constexpr (!std::is_void_v<Result>) return result ? std::move(*result) : Result{};
}

// The same on the thread of this process's native panel.
template <typename Step>
auto on_panel(Step&& step) {
  return on_window_thread(panel::PANEL_HWND.load(), std::forward<Step>(step));
}

}  // namespace testing_support
