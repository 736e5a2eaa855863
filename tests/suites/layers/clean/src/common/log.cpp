// The shared namespace lives here; folders outside the table are not checked.
#include "common/log.h"
#include "generated/tray_picture.h"
namespace vel {
void log_line() {}
}
