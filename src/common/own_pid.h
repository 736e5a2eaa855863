// The program's own process id, read once; its windows are never chat windows and docking and
// memory reclaim leave the user alone while one of them is in front.
#pragma once
#include <cstdint>

namespace vel {

uint32_t OWN_PID();

}  // namespace vel
