// What a pull keeps of the panel's own library: each script's favourite mark and the order the
// user gave the scripts. The server decides everything else. Pure; the UI thread applies it to
// every pulled library before the library replaces its lists.
#pragma once
#include <vector>

#include "library/panel_model.h"

namespace library {

// The pulled scripts (in the server's order, taken over) as the panel keeps them. A pulled script
// is known when a script of `current` has its cloud id (the first such script counts) in the same
// category; known scripts keep their order from `current`. Every other pulled script (new, moved
// to another category, without a cloud id, or repeating a cloud id of the pull) goes right before
// the next known script of its category that follows it in the pull, else to the end, in the
// pull's order. Each script takes the favourite mark of the first script of `current` with its
// cloud id, and none without one. With an empty `current` this is the pull as it is.
std::vector<ReplyTemplate> keep_local_marks(const std::vector<ReplyTemplate>& current,
                                            std::vector<ReplyTemplate> pulled);

}  // namespace library
