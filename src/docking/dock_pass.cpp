// The docking loop's pass decisions over flags and lazy reads.
#include "docking/dock_pass.h"

#include <algorithm>

namespace docking {

std::chrono::milliseconds pass_pause(const LoopCounters& counters) {
  return std::chrono::milliseconds(counters.backoff == 0 ? 8 : 50);
}

bool pass_works(LoopCounters& counters, bool woken) {
  ++counters.pass;
  return counters.pass % 20 == 0 || woken || counters.pass <= counters.grace;
}

PassDecision decide_pass(const PassFlags& flags, const LoopCounters& counters, const PassReads& reads) {
  PassDecision d;
  d.counters = counters;
  d.counters.backoff = 0;
  auto done = [&](PassStep step) {
    d.step = step;
    return d;
  };

  if (!flags.logged_in) return done(PassStep::LoggedOut);
  if (!flags.snap_on) {
    d.forget_docked = true;
    return done(PassStep::SnapOff);
  }
  if (flags.ball) {
    if (flags.collapsed_by_snap && reads.chat_state() == chat::ChatWindowState::Snappable) {
      d.chat_hidden_noted = false;
      d.collapsed_by_snap = false;
      d.ball = false;
      return done(PassStep::Restore);
    }
    // A panel the user collapsed is never brought back by docking.
    d.forget_docked = true;
    return done(PassStep::StayCollapsed);
  }
  if (!reads.float_exists()) return done(flags.prewarm_allowed ? PassStep::Prewarm : PassStep::PrewarmDeferred);

  const chat::ChatWindowState state = reads.chat_state();
  if (state == chat::ChatWindowState::MinimisedOrHidden) {
    d.forget_docked = true;
    d.chat_hidden_noted = true;
    if (flags.manual) return done(PassStep::HiddenManual);
    if (flags.chat_hidden_noted || reads.ball_now()) return done(PassStep::HiddenNoted);
    d.manual = false;
    d.ball = true;
    d.collapsed_by_snap = true;
    return done(PassStep::Collapse);
  }
  if (state == chat::ChatWindowState::Snappable) {
    // Docking takes over again from a hand-shown panel, and the next disappearance counts.
    d.chat_hidden_noted = false;
    d.manual = false;
  }

  if (reads.foreground_is_own()) {
    d.counters.grace = counters.pass + 60;
    d.counters.backoff = std::min<uint32_t>(counters.backoff + 1, 10);
    return done(PassStep::OwnWindow);
  }
  if (state == chat::ChatWindowState::NotFound) {
    d.forget_docked = true;
    return done(flags.manual ? PassStep::NoChatManual : PassStep::NoChat);
  }
  return done(PassStep::Dock);
}

std::chrono::milliseconds prewarm_retry_delay(uint32_t failures) {
  if (failures == 0) return std::chrono::milliseconds(0);
  const uint32_t doublings = std::min<uint32_t>(failures - 1, 5);
  return std::min(std::chrono::milliseconds(int64_t{2000} << doublings), std::chrono::milliseconds(60000));
}

}  // namespace docking
