// What one pass of the docking loop decides: whether the pass works at all, its pause, and, from
// the shared flags and what it reads of the desktop, what it does and which flags it writes, in
// order. The reads are asked lazily and in order, so a pass reads only what its path needs.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "chat/chat_finder.h"
#include "common/clock.h"
#include "common/signal.h"

namespace docking {

// The loop's private counters.
struct LoopCounters {
  uint32_t pass = 0;
  uint32_t grace = 0;    // every pass works while `pass` does not exceed it
  uint32_t backoff = 0;  // 0..10; non-zero slows the pace while the user works in our window
};

// 8 ms normally, 50 ms while backing off.
std::chrono::milliseconds pass_pause(const LoopCounters& counters);
// Counts the pass; true when it works: every 20th pass, after a chat-window event, or in grace.
bool pass_works(LoopCounters& counters, bool woken);
// How many of the next passes would not work unless a chat-window event came first.
uint32_t passes_without_work(const LoopCounters& counters);

// The loop until `stop`: a pause before every pass, the wake flag taken by every pass, and each
// working pass handed to `work`, which may change the counters. The passes that would not work
// and the next one are paused through in one wait that a raised flag cuts short, and counted as
// if each had paused alone; so the idle loop wakes about six times a second, not 125, and the
// working passes keep their numbers and their pace.
void run_pass_loop(const vel::Clock& clock, vel::Signal& wake, const std::atomic<bool>& stop,
                   const std::function<void(LoopCounters&)>& work);

// The flags as the pass finds them at its start.
struct PassFlags {
  bool logged_in = false;
  bool snap_on = true;
  bool ball = false;
  bool collapsed_by_snap = false;
  bool prewarm_allowed = true;  // false while a failed pre-warm is being backed off
};

// What the pass reads (and the one flag it takes) on its way, each only when its path gets
// there, in this order.
struct PassReads {
  std::function<bool()> float_exists;
  std::function<chat::ChatWindowState()> chat_state;
  // ManualShowState, read right after the chat window's state: a panel shown by hand during
  // the search counts.
  std::function<bool()> manual_now;
  // Exchanges CHAT_HIDDEN_NOTED to true and returns its old value, so that of two reactions to
  // one disappearance only one collapses.
  std::function<bool()> take_chat_hidden_noted;
  std::function<bool()> ball_now;  // BallState once more, just before a collapse
  std::function<bool()> foreground_is_own;
};

// The situation the pass found.
enum class PassStep {
  LoggedOut,        // nothing at all
  SnapOff,          // docking off: forget the docked window
  Restore,          // hide the ball, show the panel without focus
  StayCollapsed,    // collapsed by the user (or the chat window is not back): forget
  Prewarm,          // build the hidden panel
  PrewarmDeferred,  // no panel, but a failed pre-warm is still being backed off
  HiddenManual,     // chat window minimised or hidden, the panel was shown by hand: stays
  HiddenNoted,      // chat window minimised or hidden, already reacted to
  Collapse,         // hide the panel, show the ball, schedule the unload
  OwnWindow,        // the user works in one of our windows: hands off
  NoChatManual,     // no chat window, panel shown by hand: stays
  NoChat,           // no chat window: hide the panel, schedule the unload
  Dock,             // place the panel beside the chat window
};

// One thing the pass does; the adapter carries them out in the order given.
enum class PassAction {
  ForgetDocked,          // chat::LAST_DOCKED_CHAT_HWND := null
  NoteChatHidden,        // CHAT_HIDDEN_NOTED := true
  RearmChatHidden,       // CHAT_HIDDEN_NOTED := false
  ClearCollapsedBySnap,  // COLLAPSED_BY_SNAP := false
  SetCollapsedBySnap,    // COLLAPSED_BY_SNAP := true
  ClearManual,           // ManualShowState := false
  ClearBall,             // BallState := false
  SetBall,               // BallState := true
  HideBall,              // post WM_BALL_HIDE
  ShowBall,              // post WM_BALL_SHOW
  ShowPanelQuietly,      // show the main UI without focus
  Prewarm,               // start the hidden build of the panel
  LogCollapse,           // the "[snap]" line of a collapse
  HideFloat,             // hide the panel
  ScheduleUnload,        // the unload countdown of the panel's web view
  Dock,                  // place the panel beside the chat window
};

struct PassDecision {
  PassStep step = PassStep::LoggedOut;
  std::vector<PassAction> actions;
  LoopCounters counters;  // with the new grace and back-off
};

PassDecision decide_pass(const PassFlags& flags, const LoopCounters& counters, const PassReads& reads);

// Whether the window in front, as the pass's search read it, is one of the program's own. The
// chat window the search found is never one of ours (the finder passes our windows over), so
// `is_own` (a look-up of the window's process) is asked only for another window.
bool foreground_is_own(chat::WindowId front, chat::WindowId chat, const std::function<bool(chat::WindowId)>& is_own);

// A pre-warm that failed is retried by the loop after 2 s, 4 s, 8 s ... at most 60 s.
std::chrono::milliseconds prewarm_retry_delay(uint32_t failures);

}  // namespace docking
