// Process entry point: hands the main thread to start-up.
#include <windows.h>

#include "app/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  app::run();
  return 0;
}
