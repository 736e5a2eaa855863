// The docking loop's pass decisions over flags and lazy reads.
#include "docking/dock_pass.h"

#include <algorithm>
#include <limits>

namespace docking {

std::chrono::milliseconds pass_pause(const LoopCounters& counters) {
  return std::chrono::milliseconds(counters.backoff == 0 ? 8 : 50);
}

bool pass_works(LoopCounters& counters, bool woken) {
  ++counters.pass;
  return counters.pass % 20 == 0 || woken || counters.pass <= counters.grace;
}

uint32_t passes_without_work(const LoopCounters& counters) {
  const uint32_t next = counters.pass + 1;  // wraps as the counter does; pass 0 works
  if (next <= counters.grace || next % 20 == 0) return 0;
  const uint32_t to_twentieth = 20 - next % 20;
  const uint32_t before_wrap = std::numeric_limits<uint32_t>::max() - next + 1;
  return std::min(to_twentieth, before_wrap);
}

void run_pass_loop(const vel::Clock& clock, vel::Signal& wake, const std::atomic<bool>& stop,
                   const std::function<void(LoopCounters&)>& work) {
  LoopCounters counters;
  while (!stop.load()) {
    const std::chrono::milliseconds pause = pass_pause(counters);
    const uint32_t idle = passes_without_work(counters);
    if (idle > 0 && !wake.raised()) {
      // One wait through the idle passes' pauses and the working pass's own.
      const auto start = clock.now();
      vel::pause_unless_raised(clock, pause * (idle + 1), wake);
      if (!wake.raised()) {
        counters.pass += idle;
        if (pass_works(counters, false)) work(counters);
        continue;
      }
      // Cut short: the passes whose pauses ended before the event count; the next one works.
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
      counters.pass += static_cast<uint32_t>(std::min<int64_t>(idle, std::max<int64_t>(0, waited / pause)));
    }
    clock.sleep(pause);
    if (pass_works(counters, wake.take())) work(counters);
  }
}

PassDecision decide_pass(const PassFlags& flags, const LoopCounters& counters, const PassReads& reads) {
  using A = PassAction;
  PassDecision d;
  d.counters = counters;
  d.counters.backoff = 0;
  // The first pass that finds the user gone from our window opens the grace: the 60 passes
  // after it work, at the normal pace.
  if (counters.backoff > 0) d.counters.grace = counters.pass + 60;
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
    // Nothing to do until the user leaves: the loop waits for that at the slow pace (a wake
    // when our window loses the activation cuts it short), working only on every 20th pass
    // meanwhile; a grace still running from an earlier leave ends here.
    d.counters.grace = counters.pass;
    d.counters.backoff = std::min<uint32_t>(counters.backoff + 1, 10);
    return done(PassStep::OwnWindow, {});
  }
  if (state == chat::ChatWindowState::NotFound) {
    if (manual) return done(PassStep::NoChatManual, {A::ForgetDocked});
    return done(PassStep::NoChat, {A::HideFloat, A::ScheduleUnload, A::ForgetDocked});
  }
  return done(PassStep::Dock, {A::Dock});
}

bool foreground_is_own(chat::WindowId front, chat::WindowId chat, const std::function<bool(chat::WindowId)>& is_own) {
  if (front == 0 || front == chat) return false;
  return is_own(front);
}

std::chrono::milliseconds prewarm_retry_delay(uint32_t failures) {
  if (failures == 0) return std::chrono::milliseconds(0);
  const uint32_t doublings = std::min<uint32_t>(failures - 1, 5);
  return std::min(std::chrono::milliseconds(int64_t{2000} << doublings), std::chrono::milliseconds(60000));
}

}  // namespace docking
