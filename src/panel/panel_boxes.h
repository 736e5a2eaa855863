// The panel's message boxes: a warning with one OK button and a yes-or-no question, both modal
// to the panel window, top-most and brought to the front. What shows them is replaceable, so
// that tests of the routines that ask can answer in place of the user.
#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>

namespace panel {

// The system's box styles and answers, as its message-box call takes and returns them.
namespace box {
inline constexpr uint32_t kOk = 0x0;
inline constexpr uint32_t kYesNo = 0x4;
inline constexpr uint32_t kIconWarning = 0x30;
inline constexpr uint32_t kSetForeground = 0x10000;
inline constexpr uint32_t kTopmost = 0x40000;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
}  // namespace box

inline constexpr uint32_t kWarnBoxStyle = box::kOk | box::kIconWarning | box::kTopmost | box::kSetForeground;
inline constexpr uint32_t kConfirmBoxStyle = kWarnBoxStyle | box::kYesNo;

// Shows a box with the text, the product's name as its caption and the style, and returns the
// answer (0 when no box could be shown). Null until the panel's window code installs the
// system's box; a test may put its own in.
using MessageBoxCall = int (*)(std::string_view text, std::string_view caption, uint32_t style);
extern std::atomic<MessageBoxCall> PANEL_MESSAGE_BOX;

// A warning; returns when it is dismissed (at once when it cannot be shown).
void warn_box(std::string_view text);
// A question: true exactly when the answer is Yes (a box that cannot be shown answers No).
bool confirm_box(std::string_view text);

}  // namespace panel
