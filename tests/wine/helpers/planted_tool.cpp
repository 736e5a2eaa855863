// Stands in for wmic.exe: it answers every query with the same recognisable value. When the
// variable VEL_PLANTED_TOOL_HANG names its first argument it prints the column header and then
// hangs, as a management tool stuck on a query does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
  const char* hang_on = std::getenv("VEL_PLANTED_TOOL_HANG");
  if (hang_on && argc > 1 && std::strcmp(hang_on, argv[1]) == 0) {
    std::fputs("SerialNumber\r\n", stdout);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(30));
  }
  std::fputs("SerialNumber\r\nPLANTED\r\n", stdout);
  return 0;
}
