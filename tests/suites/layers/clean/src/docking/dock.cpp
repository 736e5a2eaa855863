// Lower layers, forward declarations, calls, wrapped initialisers and comments are all fine.
#include "shell/app.h"
#include "chat/names.h"
namespace shell { struct App; }
namespace {
void hook(shell::App* app) { shell::run_on_loop(app); }
}
/*
namespace chat {
*/
static const int kLimit = shell::limit(
    3);
int count =
shell::count();
shell::App* docking::attach(shell::App* app) {
  shell::run_on_loop(app, [] {
    vel::log_line();
  });
  return app;
}
