// Docking's process-wide flags.
#include "docking/panel_flags.h"

namespace docking {

std::atomic<bool> COLLAPSED_BY_SNAP{false};
std::atomic<bool> CHAT_HIDDEN_NOTED{true};

}  // namespace docking
