// Which interface the run uses, from the value of VELMARINTH_PANEL.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct UiModeChoice {
  bool native = false;
  std::optional<std::string> log_line;  // only when the variable held valid text
};

// `value` is nullopt when the variable is absent or not valid Unicode.
UiModeChoice choose_ui_mode(std::optional<std::string_view> value);

}  // namespace app
