// The process-wide cell of the application handle.
#include "shell/app.h"

namespace shell {

std::atomic<App*> APP_HANDLE{nullptr};

}  // namespace shell
