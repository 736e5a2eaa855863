// Token matching for chat executables, titles and classes, and the tray-helper markers.
#include "chat/chat_names.h"

namespace chat {

namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A short token counts only where the bytes beside it are not ASCII letters or digits, so
// "qq.exe" and "yy_2.exe" match while "qqmusic.exe" and "timer.exe" do not.
bool contains_word(std::string_view text, std::string_view token) {
  for (size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1)) {
    const bool left_ok = at == 0 || !is_ascii_alnum(text[at - 1]);
    const size_t end = at + token.size();
    const bool right_ok = end >= text.size() || !is_ascii_alnum(text[end]);
    if (left_ok && right_ok) return true;
  }
  return false;
}

}  // namespace

std::string lower_for_matching(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {  // U+212A KELVIN SIGN
      out.push_back('k');
      i += 2;
    } else if (text.substr(i, 2) == "\xC4\xB0") {  // U+0130 capital I with dot above
      out += "i\xCC\x87";
      i += 1;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool is_chat_exe_name(std::string_view exe_name) {
  const std::string name = lower_for_matching(exe_name);
  for (std::string_view token : CHAT_PROCESS_TOKENS) {
    const bool hit = token.size() >= 4 ? name.find(token) != std::string::npos : contains_word(name, token);
    if (hit) return true;
  }
  return false;
}

bool is_tray_helper_window(std::string_view class_name, std::string_view title) {
  const std::string cls = lower_for_matching(class_name);
  const std::string ttl = lower_for_matching(title);
  for (std::string_view marker : TRAY_HELPER_MARKERS)
    if (cls.find(marker) != std::string::npos || ttl.find(marker) != std::string::npos) return true;
  return false;
}

bool has_chat_title(std::string_view title) {
  for (std::string_view token : CHAT_TITLE_TOKENS)
    if (title.find(token) != std::string_view::npos) return true;
  return false;
}

bool has_chat_class(std::string_view class_name) {
  const std::string cls = lower_for_matching(class_name);
  for (std::string_view token : CHAT_PROCESS_TOKENS)
    if (cls.find(token) != std::string::npos) return true;
  return false;
}

bool is_qt_main_window_class(std::string_view class_name) {
  const std::string cls = lower_for_matching(class_name);
  return cls.size() >= 2 && cls.starts_with("qt") && cls.find("qwindowicon") != std::string::npos;
}

std::string exe_name_of_path(std::string_view path) {
  const size_t slash = path.rfind('\\');
  return lower_for_matching(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace chat
