// The application's fixed identity: identifier, product names, version, and the labels and
// titles of its own windows.
#pragma once
#include <string_view>

namespace config {

// Names the per-user application-data folder and the web views' data folder.
inline constexpr std::string_view kIdentifier = "com.velmarinth.desktop";
// The display name; the tray tooltip carries the same text.
inline constexpr std::string_view kProductName = "Tessavineapp";
inline constexpr std::string_view kVersion = "1.0.7";
// The short name in window titles and message-box captions.
inline constexpr std::string_view kShortName = "Tessavine";

// The web windows: the floating panel page and the log-in page.
inline constexpr std::string_view kFloatLabel = "float";
inline constexpr std::string_view kLoginLabel = "login";
inline constexpr std::string_view kFloatTitle = "Dorvanel - 磁吸悬浮窗";
inline constexpr std::string_view kLoginTitle = "登录 - Tessavine";
// What the program looks for in a title to find its own window again.
inline constexpr std::string_view kFloatTitleMark = "Dorvanel";
inline constexpr std::string_view kLoginTitleMark = "登录";

}  // namespace config
