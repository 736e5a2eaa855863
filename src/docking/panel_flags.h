// The panel's shared flags: the four states the shell keeps for the whole run, and the two
// process-wide flags of docking's own. Both fronts and docking read and write them.
#pragma once
#include <atomic>

namespace docking {

// Written by atomic exchange, read by atomic load; no write depends on the value it replaces.
struct SnapState { std::atomic<bool> value{true}; };        // docking beside the chat window is on
struct BallState { std::atomic<bool> value{false}; };       // the main UI is collapsed into the ball
struct TopmostState { std::atomic<bool> value{false}; };    // the user pinned the panel on top
struct ManualShowState { std::atomic<bool> value{false}; }; // the user brought the main UI up by hand

// The panel was collapsed into the ball by docking (the chat window went away), so docking may
// bring it back. Cleared by every path that shows or collapses the panel by hand, and by log-out.
extern std::atomic<bool> COLLAPSED_BY_SNAP;
// The loop has already reacted to the chat window being minimised or hidden. Starts true, so a
// chat window that is minimised at start-up collapses nothing until one has been docked to.
extern std::atomic<bool> CHAT_HIDDEN_NOTED;

}  // namespace docking
