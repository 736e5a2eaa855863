// One instance per machine: the instance mutex, the search for the running instance's window, and
// the activation event through which a second launch wakes the running instance.
#pragma once
#include <string_view>

#include "app/screen_switch.h"

namespace shell { struct App; }

namespace app {

struct SingleInstance {
  bool already_running = false;
  void* running_window = nullptr;  // a window of the running instance, when one was found
};

// The window a second launch raises: visible, with "Dorvanel" or else "Tessavine" in its title
// (case-sensitive). Unpaired UTF-16 units in the title do not hide a marker.
bool is_instance_window(bool visible, std::u16string_view title);

// Creates the instance mutex (held until the process ends); when it existed already, also looks
// for a window of the running instance.
SingleInstance acquire_single_instance();
// Sets the running instance's activation event; nothing when it cannot be opened.
void signal_running_instance();

// What an obeyed activation signal calls, on the waiter's thread.
using OpenMainUi = void (*)(shell::App&);
// Creates the activation event and starts its waiter thread. Signals are obeyed only once the
// start-up check is done and the application handle is set; earlier ones are dropped.
void start_activation_listener(OpenMainUi open = open_main_ui);

}  // namespace app
