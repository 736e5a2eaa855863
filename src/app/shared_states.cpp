// The shared states every run registers with the shell.
#include <memory>

#include "app/states.h"
#include "session/auth_state.h"
#include "shell/managed_states.h"

namespace app {

void register_shared_states(shell::ManagedStates& states) {
  states.manage(std::make_shared<SnapState>());
  states.manage(std::make_shared<BallState>());
  states.manage(std::make_shared<TopmostState>());
  states.manage(std::make_shared<ManualShowState>());
  states.manage(std::make_shared<session::AuthState>());
}

}  // namespace app
