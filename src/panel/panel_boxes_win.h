// The system's message box for the panel, owned by the panel window.
#pragma once
#include <cstdint>
#include <string_view>

namespace panel {

// MessageBoxW owned by the panel window (none before it exists), texts as UTF-16; 0 when the
// box cannot be shown.
int system_message_box(std::string_view text, std::string_view caption, uint32_t style);
// Puts the system's box in place unless one was put there before.
void install_system_message_box();

}  // namespace panel
