// The shell's event loop: a Win32 message loop on the main thread, a message-only window that
// carries tasks from other threads, the pages' calls held while a body runs, run events, exit,
// and the application services.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <future>

#include "common/text_win.h"
#include "config/identity.h"
#include "shell/app_internal_win.h"
#include "shell/notify_area.h"

namespace shell {

namespace {

// Runs the application on one thread and lets other threads reach it through messages to a
// message-only window. post_and_wait sends a task and blocks until loop_proc has run it, while
// post_to_loop sends one and returns. BodyScope counts the bodies running on the loop thread; page
// calls that arrive meanwhile go to held_calls and are let in one by one through WM_SHELL_HELD. An
// exit passes through request_exit_on_loop, which may be refused by the handler; otherwise it ends
// the loop, and run_loop then finishes the waiting tasks.
constexpr UINT WM_SHELL_TASK = WM_APP + 100;
constexpr UINT WM_SHELL_EXIT = WM_APP + 101;
constexpr UINT WM_SHELL_READY = WM_APP + 102;
constexpr UINT WM_SHELL_LAST_WINDOW = WM_APP + 103;
constexpr UINT WM_SHELL_POSTED = WM_APP + 104;
constexpr UINT WM_SHELL_HELD = WM_APP + 105;  // the next held page call may run
constexpr wchar_t kLoopClass[] = L"VelmarinthShellLoop";

// The application whose loop runs on this thread.
thread_local App* t_loop_app = nullptr;

// Either branch fulfils the promise, so the waiting thread is released, and an exception travels
// to it instead of leaving through the window procedure.
void run_task(LoopTask& task) {
  try {
    task.fn();
    task.done.set_value();
  } catch (...) {
    task.done.set_exception(std::current_exception());
  }
}

// Posts the task to the loop and waits for it; an exception of the task is thrown here.
bool post_and_wait(App& app, std::function<void()> fn, bool page_call) {
  // Waiting on the loop thread for a message that only this thread can dispatch would never end,
  // so the task runs inline.
  if (on_loop_thread(app)) {
    fn();
    return true;
  }
  if (app.loop_ended) return false;
  auto task = std::make_unique<LoopTask>();
  task->fn = std::move(fn);
  task->page_call = page_call;
  // Taken before the post: afterwards the loop may run and destroy the task at any moment.
  auto done = task->done.get_future();
  if (!PostMessageW(app.loop_window, WM_SHELL_TASK, 0, reinterpret_cast<LPARAM>(task.get()))) return false;
  // loop_proc owns the task now and may have deleted it already; release() only forgets the
  // pointer and does not touch the object.
  task.release();
  done.get();
  return true;
}

// The handler is asked with ExitRequested first and can stop everything there by setting
// prevent_exit. Otherwise Exit is reported while the loop still accepts tasks, and only then is
// loop_ended set. With no code, as after the last window, the loop returns 0.
void request_exit_on_loop(App& app, std::optional<int> code) {
  RunEvent ev{RunEventKind::ExitRequested, code, false};
  if (app.on_run_event) app.on_run_event(app, ev);
  if (ev.prevent_exit) return;
  RunEvent end{RunEventKind::Exit, code, false};
  if (app.on_run_event) app.on_run_event(app, end);
  app.loop_ended = true;
  remove_tray_icons();
  PostQuitMessage(code.value_or(0));
}

LRESULT CALLBACK loop_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null for the messages sent during CreateWindowExW, since build stores the pointer afterwards;
  // hence the tests of `app` below.
  auto* app = reinterpret_cast<App*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_SHELL_TASK: {
      std::unique_ptr<LoopTask> task(reinterpret_cast<LoopTask*>(lp));
      // A page call that a modal loop inside a body dispatches, or one behind such a call,
      // waits for its turn.
      if (app && task->page_call && (app->bodies > 0 || !app->held_calls.empty())) {
        // The queue is tested as well as the count to keep arrival order: if A is held and its
        // body has just ended, a new call B must not run before WM_SHELL_HELD reaches A.
        app->held_calls.push_back(std::move(task));
        return 0;
      }
      run_task(*task);
      return 0;
    }
    case WM_SHELL_POSTED: {
      std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lp));
      (*task)();
      return 0;
    }
    case WM_SHELL_HELD:
      // One call per message: window events may come between them.
      if (app && app->bodies == 0 && !app->held_calls.empty()) {
        std::unique_ptr<LoopTask> task = std::move(app->held_calls.front());
        app->held_calls.pop_front();
        // call_command opens a scope of its own inside this one, so the count goes 1, 2, 1, 0 and
        // the message for the next held call is posted once, at 0.
        BodyScope body;  // its end lets the next one in
        run_task(*task);
      }
      return 0;
    case WM_SHELL_EXIT:
      if (app) request_exit_on_loop(*app, static_cast<int>(wp));
      return 0;
    case WM_SHELL_LAST_WINDOW:
      // Tested again because a window may have been opened between the post and this message.
      if (app && app->windows.empty()) request_exit_on_loop(*app, std::nullopt);
      return 0;
    case WM_SHELL_READY:
      if (app) {
        if (app->on_setup) {
          // Set-up runs before the Ready event, so the handler of that event can count on it
          // having succeeded.
          if (auto err = app->on_setup(*app)) {
            std::fprintf(stderr, "error while running the application set-up: %s\n", err->c_str());
            std::fflush(stderr);
            ExitProcess(101);
          }
        }
        RunEvent ev{RunEventKind::Ready, std::nullopt, false};
        if (app->on_run_event) app->on_run_event(*app, ev);
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace

App* build(Builder builder, Context context, std::string& error) {
  // A window class can be registered only once per process under a name, while build may be called
  // many times; the static runs this on the first call only.
  static const ATOM atom = [] {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = loop_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kLoopClass;
    return RegisterClassExW(&wc);
  }();
  if (!atom) {
    error = "cannot register the event loop's window class: " + vel::win_error_text(GetLastError());
    return nullptr;
  }
  auto app = std::make_unique<App>();
  app->states = std::move(builder.states);
  app->states.freeze();
  app->on_command = std::move(builder.on_command);
  app->on_setup = std::move(builder.on_setup);
  app->context = std::move(context);
  app->loop_thread = GetCurrentThreadId();
  app->loop_window = CreateWindowExW(0, kLoopClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  if (!app->loop_window) {
    error = "cannot create the event loop's window: " + vel::win_error_text(GetLastError());
    return nullptr;
  }
  SetWindowLongPtrW(app->loop_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app.get()));
  App* raw = app.get();
  auto invoke = [raw](const std::string& label, const std::string& command, nlohmann::json args) {
    // This text stays in place when post_and_wait returns false, that is, when the task could not
    // be given to the loop.
    PageReply reply = PageReply::reject("程序正在退出");
    // Capturing locals by reference works because post_and_wait does not return before a posted
    // task has finished.
    post_and_wait(*raw, [&] { reply = call_command(*raw, PageCall{command, std::move(args), label}); }, true);
    return PageInvokeResult{reply.resolved, reply.value, reply.value_text};
  };
  std::string host_error;
  PageHostOptions page_options;
  page_options.port = page_port_from(vel::read_env(L"VELMARINTH_PAGE_PORT"));
  page_options.connect_origins = app->context.page_connect_origins;
  // Started after the loop's window exists, since from here on a page's call may arrive on another
  // thread and be posted to that window.
  if (!app->pages.start(app->context.assets, invoke, host_error, std::move(page_options))) {
    error = "cannot start the page host: " + host_error;
    return nullptr;
  }
  // BodyScope reads this thread-local, so scopes opened on other threads find null and count
  // nothing.
  t_loop_app = app.get();
  return app.release();  // lives for the whole run
}

int run_loop(App& app, RunEventHandler on_run_event) {
  app.on_run_event = std::move(on_run_event);
  app.loop_running = true;
  // Posted rather than called, so that set-up runs from inside the loop and can use windows and
  // messages.
  PostMessageW(app.loop_window, WM_SHELL_READY, 0, 0);
  MSG msg;
  int code = 0;
  while (true) {
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT, whose wParam is the code passed to PostQuitMessage; an
    // error gives -1 and leaves the code at 0.
    if (r == 0) { code = static_cast<int>(msg.wParam); break; }
    if (r == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  app.loop_ended = true;
  app.loop_running = false;
  // Calls and tasks still waiting would leave their callers waiting: run them now, in order.
  while (!app.held_calls.empty()) {
    // Held calls came before those still in the message queue, so they go first. They run
    // directly, without the test for running bodies that loop_proc makes.
    std::unique_ptr<LoopTask> task = std::move(app.held_calls.front());
    app.held_calls.pop_front();
    run_task(*task);
  }
  // The filter takes only tasks that have a thread blocked on their promise.
  while (PeekMessageW(&msg, app.loop_window, WM_SHELL_TASK, WM_SHELL_TASK, PM_REMOVE)) {
    std::unique_ptr<LoopTask> task(reinterpret_cast<LoopTask*>(msg.lParam));
    run_task(*task);
  }
  return code;
}

const ManagedStates& states(App& app) { return app.states; }

void stop_pages(App& app) { app.pages.stop(); }

void exit(App& app, int code) {
  // With no loop left to take the request, the process ends here, and the tray icons must be
  // removed first because the normal exit path will not do it.
  if (app.loop_ended || !PostMessageW(app.loop_window, WM_SHELL_EXIT, static_cast<WPARAM>(code), 0)) {
    remove_tray_icons();
    std::fflush(stderr);
    ExitProcess(static_cast<UINT>(code));
  }
}

bool emit(App& app, std::string_view event, const nlohmann::json& payload) {
  if (app.loop_ended) return false;
  app.pages.emit(event, payload);
  return true;
}

PageReply call_command(App& app, const PageCall& call) {
  BodyScope body;
  if (app.on_command) {
    if (auto reply = app.on_command(app, call)) return *reply;
  }
  return PageReply::reject("Command " + call.command + " not found");
}

std::optional<std::filesystem::path> app_data_dir(App&) {
  PWSTR raw = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw))) {
    // The shell function asks for the pointer to be freed on failure too; freeing null does
    // nothing.
    CoTaskMemFree(raw);
    return std::nullopt;
  }
  std::filesystem::path base(raw);
  CoTaskMemFree(raw);
  return base / vel::wide(config::kIdentifier);
}

const PackageInfo& package_info(App& app) { return app.context.package; }
std::span<const config::Asset> assets(App& app) { return app.context.assets; }

bool on_loop_thread(App& app) { return GetCurrentThreadId() == app.loop_thread; }

bool run_on_loop(App& app, std::function<void()> task) { return post_and_wait(app, std::move(task), false); }

BodyScope::BodyScope() : app_(t_loop_app) {
  if (app_) ++app_->bodies;
}

BodyScope::~BodyScope() {
  if (!app_) return;
  // Only the outermost scope posts. Posting instead of running the call here lets the finished
  // body unwind before the next one starts.
  if (--app_->bodies == 0 && !app_->held_calls.empty()) PostMessageW(app_->loop_window, WM_SHELL_HELD, 0, 0);
}

bool post_to_loop(App& app, std::function<void()> task) {
  if (app.loop_ended) return false;
  // The copy on the heap outlives this call; once posted it belongs to loop_proc, which deletes it
  // after running it. No exception is passed back, as nobody waits.
  auto t = std::make_unique<std::function<void()>>(std::move(task));
  if (!PostMessageW(app.loop_window, WM_SHELL_POSTED, 0, reinterpret_cast<LPARAM>(t.get()))) return false;
  t.release();
  return true;
}

void on_web_window_gone(App& app, HWND hwnd) {
  for (auto it = app.windows.begin(); it != app.windows.end(); ++it) {
    if (it->second.hwnd == hwnd) {
      // Moved out because erasing the record below destroys its hooks. The callback runs after the
      // erase, so it finds `windows` without this entry, and the loop must stop there because the
      // iterator is no longer valid.
      const auto on_destroyed = std::move(it->second.hooks.on_destroyed);
      {
        std::lock_guard guard(app.handles_lock);
        app.handles.erase(it->first);
      }
      // Comes before the erase, since the label is the key stored in the entry itself.
      app.pages.close_window(it->first);
      app.windows.erase(it);
      if (on_destroyed) on_destroyed(app);
      break;
    }
  }
  // Reported from the loop, after the window's own messages are done.
  if (app.windows.empty()) PostMessageW(app.loop_window, WM_SHELL_LAST_WINDOW, 0, 0);
}

}  // namespace shell
