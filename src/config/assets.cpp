// Asset look-up with its fallbacks, and the content type of an answer.
#include "config/assets.h"

#include <string>

namespace config {

namespace {

// A linear, case-sensitive search in which the first match wins. The pointer leads into the
// caller's table and is valid only as long as that storage.
const Asset* exact(std::span<const Asset> table, std::string_view key) {
  for (const Asset& a : table)
    if (a.path == key) return &a;
  return nullptr;
}

// Only `s` is folded to lower case, so `suffix` must already be lower case to match.
bool ends_with_ci(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = s[s.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

// Tries the path itself, then as a page, then as a folder: "settings" is looked up as "/settings",
// "/settings.html" and "/settings/index.html". Anything still unknown gets the root page, so
// nullptr comes back only when the table has no "/index.html".
const Asset* find_asset(std::span<const Asset> table, std::string_view path) {
  std::string key(path);
  if (!key.empty() && key.front() != '/') key.insert(key.begin(), '/');
  if (key.empty() || key == "/") key = "/index.html";
  if (const Asset* a = exact(table, key)) return a;
  if (const Asset* a = exact(table, key + ".html")) return a;
  if (const Asset* a = exact(table, key + "/index.html")) return a;
  return exact(table, "/index.html");
}

// The extension decides first, in any case, so "a.PNG" is image/png whatever the body holds. The
// body's leading bytes count only when no listed extension matches. The returned view points at a
// string literal and outlives both arguments.
std::string_view content_type(std::string_view path, std::string_view body) {
  struct Ext { std::string_view ext, type; };
  static constexpr Ext kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"}, {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"}, {".json", "application/json"},
      {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
      {".gif", "image/gif"}, {".svg", "image/svg+xml"}, {".ico", "image/x-icon"},
      {".webp", "image/webp"}, {".woff2", "font/woff2"}, {".txt", "text/plain; charset=utf-8"},
  };
  for (const Ext& e : kTypes)
    if (ends_with_ci(path, e.ext)) return e.type;
  if (body.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (body.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (body.starts_with("GIF8")) return "image/gif";
  if (body.starts_with("<!") || body.starts_with("<html")) return "text/html; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace config
