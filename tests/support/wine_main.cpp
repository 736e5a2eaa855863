// Test entry for programs that run under Wine: ends the process the way the program itself does
// (ExitProcess), so threads a test left running never meet static destructors on the way out.
#include <windows.h>

#include <cstdio>

#include <gmock/gmock.h>

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  ExitProcess(static_cast<UINT>(result));
}
