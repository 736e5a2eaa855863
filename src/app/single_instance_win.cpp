// The instance mutex, the window search of a second launch, and the activation event with its
// waiter thread.
#include <windows.h>

#include "common/thread.h"
#include "app/single_instance.h"
#include "app/states.h"
#include "common/log.h"
#include "session/session.h"
#include "shell/app.h"

namespace app {

namespace {

constexpr wchar_t kInstanceMutex[] = L"Global\\VelmarinthTool_SingleInstance_v1";
constexpr wchar_t kActivateGlobal[] = L"Global\\VelmarinthTool_Activate_v1";
constexpr wchar_t kActivateLocal[] = L"Local\\VelmarinthTool_Activate_v1";

BOOL CALLBACK find_instance_window_proc(HWND hwnd, LPARAM param) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  wchar_t title[256] = {};
  const int n = GetWindowTextW(hwnd, title, 256);
  if (n <= 0) return TRUE;
  const std::u16string_view text(reinterpret_cast<const char16_t*>(title), static_cast<size_t>(n));
  if (!is_instance_window(true, text)) return TRUE;
  *reinterpret_cast<HWND*>(param) = hwnd;
  return FALSE;
}

void activation_wait_loop(HANDLE event, OpenMainUi open) {
  while (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) {
    shell::App* app = shell::APP_HANDLE.load();
    if (!session::STARTUP_CHECK_DONE.load() || !app) continue;  // dropped, not remembered
    vel::log_line("[activate] 收到「再次双击图标」信号 → 亮出主界面");
    open(*app);
  }
}

}  // namespace

SingleInstance acquire_single_instance() {
  // Only the mutex's existence matters: it is never waited on, and its handle stays open until
  // the process ends so that later launches see it.
  SetLastError(ERROR_SUCCESS);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutex);
  if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  (void)mutex;
  HWND found = nullptr;
  EnumWindows(find_instance_window_proc, reinterpret_cast<LPARAM>(&found));
  return {true, found};
}

void signal_running_instance() {
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, kActivateGlobal);
  if (!event) event = OpenEventW(EVENT_MODIFY_STATE, FALSE, kActivateLocal);
  if (event) SetEvent(event);  // the handle goes with the process, which ends next
}

void start_activation_listener(OpenMainUi open) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, kActivateGlobal);
  if (!event) event = CreateEventW(nullptr, FALSE, FALSE, kActivateLocal);
  if (!event) {
    vel::log_line("[activate] 唤醒事件创建失败：再次双击图标不会唤出界面");
    return;
  }
  // The waiter owns the handle for the rest of the process.
  vel::start_detached("activation waiter", [event, open] { activation_wait_loop(event, open); });
}

}  // namespace app
