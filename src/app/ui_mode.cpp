// The UI-mode rule: trimmed, exactly "native" in any ASCII case selects the native panel.
#include "app/ui_mode.h"

#include "common/text.h"

namespace app {

UiModeChoice choose_ui_mode(std::optional<std::string_view> value) {
  UiModeChoice choice;
  if (!value || !vel::is_valid_utf8(*value)) return choice;
  choice.native = vel::iequals_ascii(vel::trim_unicode(*value), "native");
  choice.log_line = std::string("[panel] 主界面实现 = ") + (choice.native ? "原生(零 WebView2)" : "webview(默认)");
  return choice;
}

}  // namespace app
