// Showing a toast from the panel's own routines and from the data and tool routines that run
// on its UI thread: the text is set and the panel repainted.
#pragma once
#include <string_view>

namespace panel {

// Replaces any toast with `text` from now and repaints the panel when its window exists. UI
// thread only; nothing happens before the panel's state exists.
void show_toast(std::string_view text);

}  // namespace panel
