// The whole page-command table, and the bodies that need Win32: exit_app and open_url.
#include <windows.h>

#include <vector>

#include "app/commands.h"
#include "app/files_commands.h"
#include "chatwin/chat_commands.h"
#include "chatwin/panel_commands.h"
#include "session/ai_commands.h"
#include "session/api_commands.h"
#include "session/session.h"
#include "common/win_text.h"

namespace app {

namespace {

shell::PageReply exit_app(CommandContext& ctx, ArgReader&) {
  shell::exit(*ctx.app, 0);
  return shell::PageReply::ok();
}

}  // namespace

// Starts the default browser on a checked link through the URL protocol handler.
std::optional<std::string> open_url_body(std::string_view url) {
  const UrlCheck check = check_url(url);
  if (!check.ok) return check.link_or_error;
  wchar_t system_dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system_dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "打开浏览器失败：" + vel::win_error_text(GetLastError());
  const std::wstring exe = std::wstring(system_dir) + L"\\rundll32.exe";
  std::wstring cmd = L"\"" + exe + L"\" url.dll,FileProtocolHandler " + vel::wide(check.link_or_error);
  STARTUPINFOW si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi)) {
    return "打开浏览器失败：" + vel::win_error_text(GetLastError());
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return std::nullopt;
}

namespace {

shell::PageReply open_url(CommandContext&, ArgReader& args) {
  const std::string url = args.string("url");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  if (auto err = open_url_body(url)) return shell::PageReply::reject(*err);
  return shell::PageReply::ok();
}

constexpr CommandRow kWinRows[] = {
    {"open_url", open_url},
    {"exit_app", exit_app},
};

std::vector<CommandRow> whole_table() {
  std::vector<CommandRow> rows;
  for (auto part : {std::span<const CommandRow>(kWinRows), app_command_rows(), files_command_rows(),
                    session::api_command_rows(), session::session_command_rows(), session::ai_command_rows(),
                    chatwin::chatwin_command_rows(), chatwin::panel_command_rows()})
    rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

}  // namespace

std::optional<shell::PageReply> dispatch_command(shell::App& app, const shell::PageCall& call) {
  static const std::vector<CommandRow> table = whole_table();
  CommandContext ctx{&app, &shell::states(app), call.window};
  return dispatch_in(table, ctx, call);
}

}  // namespace app
