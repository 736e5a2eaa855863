// Bodies of the local-file and device commands; each reads its arguments, then runs.
#include "storage/storage_commands.h"

#include "storage/dev_log.h"
#include "storage/export_file.h"
#include "storage/local_files.h"
#include "common/text_win.h"

namespace storage {

namespace {

// The result has one string for both outcomes, so `ok` must be tested before the text is passed on
// as either document or error.
shell::PageReply storage_load_cmd(shell::CommandContext& ctx, shell::ArgReader&) {
  LoadResult r = storage_load(*ctx.app);
  if (!r.ok) return shell::PageReply::reject(r.text_or_error);
  return shell::PageReply::ok(std::move(r.text_or_error));
}

shell::PageReply storage_save_cmd(shell::CommandContext& ctx, shell::ArgReader& args) {
  // The view owns no characters; it is used up by the save within this call and must not be kept
  // beyond it.
  const std::string_view contents = args.string_in_place("contents");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  if (auto err = storage_save(*ctx.app, contents)) return shell::PageReply::reject(*err);
  return shell::PageReply::ok();
}

// Looking up the path creates the data folder if needed, so this can reject with a folder error;
// the data file itself need not exist.
shell::PageReply storage_path_cmd(shell::CommandContext& ctx, shell::ArgReader&) {
  LocalPath path = data_file_path(*ctx.app);
  if (!path) return shell::PageReply::reject(path.error);
  return shell::PageReply::ok(vel::narrow(path.path.native()));
}

shell::PageReply export_file_cmd(shell::CommandContext&, shell::ArgReader& args) {
  const std::string filename = args.string("filename");
  const std::string contents = args.string("contents");
  const auto label = args.optional_string("filterLabel");
  const auto ext = args.optional_string("filterExt");
  // One check covers the four reads above, so a bad argument rejects before anything is exported.
  if (!args.ok()) return shell::PageReply::reject(args.error());
  ExportResult r = export_file(filename, contents, label, ext);
  if (!r.error.empty()) return shell::PageReply::reject(r.error);
  // Neither error nor path still resolves, but without a value; a written path is the only reply
  // that carries text.
  if (!r.path) return shell::PageReply::ok();
  return shell::PageReply::ok(*r.path);
}

shell::PageReply dev_log_cmd(shell::CommandContext& ctx, shell::ArgReader& args) {
  const std::string msg = args.string("msg");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  // Nothing about the logging is reported back; the page sees a rejection only for a bad `msg`.
  dev_log(*ctx.app, msg);
  return shell::PageReply::ok();
}

constexpr shell::CommandRow kRows[] = {
    {"storage_load", storage_load_cmd},
    {"storage_save", storage_save_cmd},
    {"storage_path", storage_path_cmd},
    {"export_file", export_file_cmd},
    {"dev_log", dev_log_cmd},
};

}  // namespace

// The span points into `kRows`, which has static storage, so callers may keep it without copying.
std::span<const shell::CommandRow> storage_command_rows() { return kRows; }

}  // namespace storage
