// Page commands over the local files and the device: storage_load, storage_save, storage_path,
// export_file, dev_log, get_device_fingerprint.
#pragma once
#include <span>

#include "shell/commands.h"

namespace storage {

std::span<const shell::CommandRow> storage_command_rows();

}  // namespace storage
