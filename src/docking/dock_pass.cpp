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
  using A = PassAction;
  PassDecision d;
  d.counters = counters;
  d.counters.backoff = 0;
  auto done = [&](PassStep step, std::initializer_list<PassAction> actions) {
    d.step = step;
    d.actions.insert(d.actions.end(), actions);
    return d;
  };

  if (!flags.logged_in) return done(PassStep::LoggedOut, {});
  if (!flags.snap_on) return done(PassStep::SnapOff, {A::ForgetDocked});
  if (flags.ball) {
    if (flags.collapsed_by_snap && reads.chat_state() == chat::ChatWindowState::Snappable)
      return done(PassStep::Restore,
                  {A::RearmChatHidden, A::ClearCollapsedBySnap, A::HideBall, A::ClearBall, A::ShowPanelQuietly});
    // A panel the user collapsed is never brought back by docking.
    return done(PassStep::StayCollapsed, {A::ForgetDocked});
  }
  if (!reads.float_exists())
    return flags.prewarm_allowed ? done(PassStep::Prewarm, {A::Prewarm}) : done(PassStep::PrewarmDeferred, {});

  const chat::ChatWindowState state = reads.chat_state();
  const bool manual = reads.manual_now();
  if (state == chat::ChatWindowState::MinimisedOrHidden) {
    if (manual) return done(PassStep::HiddenManual, {A::NoteChatHidden, A::ForgetDocked});
    const bool noted = reads.take_chat_hidden_noted();
    if (noted || reads.ball_now()) return done(PassStep::HiddenNoted, {A::ForgetDocked});
    return done(PassStep::Collapse, {A::LogCollapse, A::ClearManual, A::HideFloat, A::ShowBall, A::SetBall,
                                     A::SetCollapsedBySnap, A::ScheduleUnload, A::ForgetDocked});
  }
  // Docking takes over again from a hand-shown panel, and the next disappearance counts.
  if (state == chat::ChatWindowState::Snappable) d.actions = {A::RearmChatHidden, A::ClearManual};

  if (reads.foreground_is_own()) {
    d.counters.grace = counters.pass + 60;
    d.counters.backoff = std::min<uint32_t>(counters.backoff + 1, 10);
    return done(PassStep::OwnWindow, {});
  }
  if (state == chat::ChatWindowState::NotFound) {
    if (manual) return done(PassStep::NoChatManual, {A::ForgetDocked});
    return done(PassStep::NoChat, {A::HideFloat, A::ScheduleUnload, A::ForgetDocked});
  }
  return done(PassStep::Dock, {A::Dock});
}

std::chrono::milliseconds prewarm_retry_delay(uint32_t failures) {
  if (failures == 0) return std::chrono::milliseconds(0);
  const uint32_t doublings = std::min<uint32_t>(failures - 1, 5);
  return std::min(std::chrono::milliseconds(int64_t{2000} << doublings), std::chrono::milliseconds(60000));
}

}  // namespace docking
