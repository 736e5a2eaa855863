// The process-wide cells of window "float"'s life.
#include "webui/float_window.h"

namespace webui {

std::atomic<bool> FLOAT_BUILDING{false};
std::atomic<uint64_t> SHOW_GENERATION{0};
std::atomic<bool> UNLOAD_PENDING{false};
std::atomic<bool> UI_READY{false};

}  // namespace webui
