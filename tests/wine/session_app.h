// A shell application with the program's shared states, command table and run events (the last
// window's close keeps it running), running its loop on a thread of its own, and the session's files in the application-data folder, so tests can
// drive the session's commands and start-up check as the program's threads would.
#pragma once
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/commands.h"
#include "storage/local_files.h"
#include "app/states.h"
#include "session/auth_state.h"
#include "wine/shell_fixture.h"
#include "session/session.h"
#include "shell/app.h"
#include "app/commands.h"
#include "app/startup.h"

namespace testing_support {

inline shell::Builder program_builder() {
  shell::Builder b;
  app::register_shared_states(b.states);
  b.on_command = [](shell::App& a, const shell::PageCall& call) { return app::dispatch_command(a, call); };
  return b;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

struct SessionApp {
  LoopThread loop{program_builder(), app::on_run_event};
  std::filesystem::path dir;

  SessionApp() {
    shell::APP_HANDLE.store(loop.app);
    session::STARTUP_CHECK_DONE.store(false);
    dir = storage::app_data_folder(*loop.app).path;
    clear_files();
  }
  ~SessionApp() {
    clear_files();
    shell::APP_HANDLE.store(nullptr);
  }

  shell::App& app() { return *loop.app; }
  session::AuthState& auth() { return shell::state<session::AuthState>(*loop.app); }
  std::filesystem::path file(const char* name) const { return dir / name; }
  std::filesystem::path auth_file() const { return file("auth.json"); }
  std::filesystem::path data_file() const { return file("velmarinth-data.json"); }

  // Calls a page command as the channel does, from window `window`.
  shell::PageReply call(const std::string& cmd, nlohmann::json args = nlohmann::json::object(),
                        const std::string& window = "float") {
    shell::PageReply reply = shell::PageReply::reject("loop ended");
    shell::run_on_loop(*loop.app, [&] { reply = shell::call_command(*loop.app, {cmd, std::move(args), window}); });
    return reply;
  }

  void clear_files() const {
    std::error_code ec;
    for (const char* name : {"auth.json", "auth.json.tmp", "velmarinth-data.json", "velmarinth-data.json.bak",
                             "velmarinth-data.json.tmp", "debug.log", "notes.txt", "saved-login.bin",
                             "saved-login.bin.tmp"})
      std::filesystem::remove_all(dir / name, ec);
  }
};

}  // namespace testing_support
