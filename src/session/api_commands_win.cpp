// Body of api_base: the same address the program's own requests use.
#include "session/api_commands.h"

#include "session/api_base.h"

namespace session {

namespace {

shell::PageReply api_base_cmd(app::CommandContext&, app::ArgReader&) { return shell::PageReply::ok(api_base()); }

constexpr app::CommandRow kRows[] = {
    {"api_base", api_base_cmd},
};

}  // namespace

std::span<const app::CommandRow> api_command_rows() { return kRows; }

}  // namespace session
