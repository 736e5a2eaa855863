// Type-keyed look-up of the managed states.
#include "shell/managed_states.h"

namespace shell {

void* ManagedStates::find(std::type_index type) const {
  for (const auto& [key, value] : items_)
    if (key == type) return value.get();
  return nullptr;
}

}  // namespace shell
