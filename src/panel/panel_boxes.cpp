// warn_box and confirm_box over the replaceable box call.
#include "panel/panel_boxes.h"

#include "config/identity.h"

namespace panel {

std::atomic<MessageBoxCall> PANEL_MESSAGE_BOX{nullptr};

namespace {

int ask(std::string_view text, uint32_t style) {
  const MessageBoxCall call = PANEL_MESSAGE_BOX.load();
  return call ? call(text, config::kShortName, style) : 0;
}

}  // namespace

void warn_box(std::string_view text) { (void)ask(text, kWarnBoxStyle); }

bool confirm_box(std::string_view text) { return ask(text, kConfirmBoxStyle) == box::kAnswerYes; }

}  // namespace panel
