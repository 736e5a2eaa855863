// The embedded web assets and the rules by which a request path finds one.
#pragma once
#include <span>
#include <string_view>

namespace config {

struct Asset {
  std::string_view path;  // absolute key, "/float.html"
  std::string_view body;  // the file's bytes
};

// The table compiled into the program.
std::span<const Asset> embedded_assets();

// Finds the asset for a request path: the path itself, then path + ".html", then
// path + "/index.html", then "/index.html"; an empty path means "/index.html".
// nullptr only when all of these are missing.
const Asset* find_asset(std::span<const Asset> table, std::string_view path);

// Content type from the file's extension, and from its first bytes when the extension says nothing.
std::string_view content_type(std::string_view path, std::string_view body);

}  // namespace config
