// The panel's message boxes on MessageBoxW.
#include "panel/panel_boxes_win.h"

#include <windows.h>

#include <string>

#include "common/text_win.h"
#include "panel/native_panel_win.h"
#include "panel/panel_boxes.h"

namespace panel {

// Connects the panel's replaceable box call to MessageBoxW. Styles and answers pass through
// unconverted, so the build must stop if these constants differ from the system's.
static_assert(box::kYesNo == MB_YESNO && box::kIconWarning == MB_ICONWARNING && box::kTopmost == MB_TOPMOST &&
              box::kSetForeground == MB_SETFOREGROUND && box::kAnswerYes == IDYES && box::kAnswerNo == IDNO);

int system_message_box(std::string_view text, std::string_view caption, uint32_t style) {
  const std::wstring body = vel::wide(text), title = vel::wide(caption);
  return MessageBoxW(PANEL_HWND.load(), body.c_str(), title.c_str(), style);
}

void install_system_message_box() {
  MessageBoxCall none = nullptr;
  // Swaps only while the pointer is null, in one atomic step, so repeated calls change nothing.
  PANEL_MESSAGE_BOX.compare_exchange_strong(none, system_message_box);
}

}  // namespace panel
