// Stands in for a wmic.exe planted in the working folder or on the search path: it answers
// every query with the same recognisable value.
#include <cstdio>

int main() {
  std::fputs("SerialNumber\r\nPLANTED\r\n", stdout);
  return 0;
}
