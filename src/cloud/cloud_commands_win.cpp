// Body of api_base: the same address the program's own requests use.
#include "cloud/cloud_commands.h"

#include "cloud/api_base.h"

namespace cloud {

namespace {

shell::PageReply api_base_cmd(shell::CommandContext&, shell::ArgReader&) { return shell::PageReply::ok(api_base()); }

constexpr shell::CommandRow kRows[] = {
    {"api_base", api_base_cmd},
};

}  // namespace

std::span<const shell::CommandRow> cloud_command_rows() { return kRows; }

}  // namespace cloud
