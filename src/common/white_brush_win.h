// The one solid white GDI brush of the process, for backgrounds painted white (the native
// panel's inline edit controls).
#pragma once
#include <windows.h>

namespace vel {

// Created on the first call from any thread and kept for the whole run; callers never delete
// it. Null only when GDI could not create it. (Lower case because <windows.h> already defines
// WHITE_BRUSH as the stock-object index.)
HBRUSH white_brush();

}  // namespace vel
