// Page commands over the local files and the device: storage_load, storage_save, storage_path,
// export_file, dev_log, get_device_fingerprint.
#pragma once
#include <span>

#include "app/commands.h"

namespace app {

std::span<const CommandRow> files_command_rows();

}  // namespace app
