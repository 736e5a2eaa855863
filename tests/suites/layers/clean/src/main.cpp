// Only main.cpp may include app/.
#include "app/startup.h"
int main() { app::run(); }
