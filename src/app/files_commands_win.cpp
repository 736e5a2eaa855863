// Bodies of the local-file and device commands; each reads its arguments, then runs.
#include "app/files_commands.h"

#include "app/dev_log.h"
#include "app/device_id_win.h"
#include "app/export_file.h"
#include "app/local_files.h"
#include "common/win_text.h"

namespace app {

namespace {

// Bridges the page's commands to the local-file and device functions. Handlers that take arguments
// read all of them from the ArgReader and check ok() once before acting, so a bad argument is
// rejected before a file, dialog or log is touched. A failure becomes a reject carrying its text,
// a success an ok with or without a value. kRows ties each command name to its handler, and
// files_command_rows hands that table out.
shell::PageReply storage_load_cmd(CommandContext& ctx, ArgReader&) {
  LoadResult r = storage_load(*ctx.app);
  if (!r.ok) return shell::PageReply::reject(r.text_or_error);
  // text_or_error is the loaded text only when r.ok is set, so the check has to come before this
  // move.
  return shell::PageReply::ok(std::move(r.text_or_error));
}

shell::PageReply storage_save_cmd(CommandContext& ctx, ArgReader& args) {
  const std::string contents = args.string("contents");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  if (auto err = storage_save(*ctx.app, contents)) return shell::PageReply::reject(*err);
  return shell::PageReply::ok();
}

shell::PageReply storage_path_cmd(CommandContext& ctx, ArgReader&) {
  LocalPath path = data_file_path(*ctx.app);
  if (!path) return shell::PageReply::reject(path.error);
  return shell::PageReply::ok(vel::narrow(path.path.native()));
}

shell::PageReply export_file_cmd(CommandContext&, ArgReader& args) {
  const std::string filename = args.string("filename");
  const std::string contents = args.string("contents");
  const auto label = args.optional_string("filterLabel");
  const auto ext = args.optional_string("filterExt");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  ExportResult r = export_file(filename, contents, label, ext);
  if (!r.error.empty()) return shell::PageReply::reject(r.error);
  // Neither an error nor a path means the dialog gave no path: the page gets a success without a
  // value, which differs from the path sent after a real export.
  if (!r.path) return shell::PageReply::ok();
  return shell::PageReply::ok(*r.path);
}

shell::PageReply dev_log_cmd(CommandContext& ctx, ArgReader& args) {
  const std::string msg = args.string("msg");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  dev_log(*ctx.app, msg);
  return shell::PageReply::ok();
}

shell::PageReply get_device_fingerprint_cmd(CommandContext&, ArgReader&) {
  auto id = device_fingerprint();
  if (!id) return shell::PageReply::reject(kNoHardwareInfo);
  return shell::PageReply::ok(*id);
}

constexpr CommandRow kRows[] = {
    {"storage_load", storage_load_cmd},
    {"storage_save", storage_save_cmd},
    {"storage_path", storage_path_cmd},
    {"export_file", export_file_cmd},
    {"dev_log", dev_log_cmd},
    {"get_device_fingerprint", get_device_fingerprint_cmd},
};

}  // namespace

// The span points into kRows, which has static storage, so it stays valid for the whole run.
std::span<const CommandRow> files_command_rows() { return kRows; }

}  // namespace app
