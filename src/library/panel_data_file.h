// The native panel's data document on disk: read once when the panel is made, written whole
// after every change of its lists. A failed save changes nothing on disk; the panel keeps
// working from memory and tells the user (see panel_save_notice.h).
#pragma once
#include <filesystem>
#include <string_view>

#include "library/panel_document.h"
#include "library/panel_model.h"
#include "library/panel_save_notice.h"

namespace shell { struct App; }

namespace library {

// The panel's own temporary sibling of the data file; the web side's ".json.tmp" and
// ".json.bak" siblings are never touched.
std::filesystem::path panel_temp_path(const std::filesystem::path& data_file);

// What the file holds for the panel; nothing when it is missing or unreadable.
PanelData read_panel_data_file(const std::filesystem::path& data_file);
// Writes `text` to the temporary sibling, flushes it and renames it over the file in one step,
// so that a crash or a full disk leaves the old document or the new one, never a part. A failed
// save leaves the file as it was and no temporary file.
SaveOutcome write_panel_data_file(const std::filesystem::path& data_file, std::string_view text);

// The same for the data file in the application-data folder of `app`; a null `app` reads
// nothing and saves nothing, and a folder that cannot be had is a failed save.
PanelData read_panel_data(shell::App* app);
SaveOutcome save_panel_data(shell::App* app, const PanelModel& model);

}  // namespace library
