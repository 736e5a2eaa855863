/*
 * Defines an empty `app::run` in a file that includes docking/.
 */
#include "startup.h"
#include "app/screen_switch.h"
#include "docking/dock.h"
namespace app {
void run() {}
}
