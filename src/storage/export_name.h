// What the export command offers in the save dialog: the file name, its extension and the
// filter label, from the page's name and optional filter.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace storage {

struct ExportTarget {
  std::string name;       // the default file name offered in the dialog
  std::string extension;  // without the dot; may be empty
  std::string label;      // the first filter's label
};

// The target, or nullopt when the name is empty ("文件名不能为空").
std::optional<ExportTarget> export_target(std::string_view filename,
                                          const std::optional<std::string>& filter_label,
                                          const std::optional<std::string>& filter_ext);

// The last component of a Windows or slash path; empty when there is none or it is "..".
std::string last_path_component(std::string_view path);
// The text behind the name's last dot; none without a dot or when the only dot leads.
std::optional<std::string> name_extension(std::string_view name);
// Full Unicode upper-casing (one character may become several, as ß becomes SS).
std::string upper_case(std::string_view text);

}  // namespace storage
