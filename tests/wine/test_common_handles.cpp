// The handles a started process comes with: taken and closed when the start gave them, left
// alone when it gave none (Wine starting a program of its host system), so that a stale value in
// their place never closes a handle of ours.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/handle_win.h"
#include "wine/program_fixture.h"

namespace {

bool open_handle(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != FALSE;
}

HANDLE new_event() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// A handle of this process that stands for a started process's own.
HANDLE duplicate_of_self() {
  HANDLE h = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &h, 0, FALSE, DUPLICATE_SAME_ACCESS);
  return h;
}

TEST(StartedProcess, OnlyHandlesTheStartGaveAreClosed) {
  struct Case {
    const char* what;
    bool with_process;  // the start gave a process handle
    bool thread_closed;  // what becomes of the handle in the thread member
  };
  const Case cases[] = {
      {"a started program's own two handles", true, true},
      {"no process handle: the thread member is someone else's value", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE thread = new_event();
    HANDLE process = c.with_process ? duplicate_of_self() : nullptr;
    ASSERT_TRUE(open_handle(thread));
    PROCESS_INFORMATION pi{};
    pi.hProcess = process;
    pi.hThread = thread;
    { const vel::StartedProcess started = vel::adopt_started_process(pi); }
    EXPECT_EQ(open_handle(thread), !c.thread_closed);
    if (process) EXPECT_FALSE(open_handle(process));
    if (open_handle(thread)) CloseHandle(thread);
  }
}

// What Wine answers when it starts a program of its host system: success, no process handle, and
// a thread member that is no handle it gave (the shape the adoption leaves alone).
TEST(StartedProcess, WineStartsAHostProgramWithoutHandles) {
  std::wstring cmd = testing_support::windows_path(VEL_RECORD_ARGS_PATH) + L" --probe";
  STARTUPINFOW si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
  const vel::StartedProcess started = vel::adopt_started_process(pi);
  if (pi.hProcess) GTEST_SKIP() << "this system gives handles for such a program";
  EXPECT_FALSE(started.process);
  EXPECT_FALSE(started.thread);
}

}  // namespace
