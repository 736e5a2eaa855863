// The application's fixed identity: identifier, product name and version.
#pragma once
#include <string_view>

namespace config {

// Names the per-user application-data folder and the web views' data folder.
inline constexpr std::string_view kIdentifier = "com.velmarinth.desktop";
// The display name; the tray tooltip carries the same text.
inline constexpr std::string_view kProductName = "Tessavineapp";
inline constexpr std::string_view kVersion = "1.0.7";

}  // namespace config
