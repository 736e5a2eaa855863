// The export command: the page's text written to a file the user picks in the save dialog.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace storage {

struct ExportResult {
  std::optional<std::string> path;  // the written file; none when the user cancelled
  std::string error;                // non-empty when the export failed
};

ExportResult export_file(std::string_view filename, std::string_view contents,
                         const std::optional<std::string>& filter_label,
                         const std::optional<std::string>& filter_ext);

}  // namespace storage
