// The panel's workers that keep it in step with the server: the refresh at every show (library,
// account, team members), the resync after a change, the team-member changes, and the numbers
// that keep an older or logged-out answer from overwriting a newer state. Starters run on the
// panel's UI thread and return at once; each worker runs on a detached thread of its own, owns
// copies of its inputs and ends by posting one message (a failed resync posts none).
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "library/library_pull.h"
#include "library/panel_msg.h"

namespace library {

// What the workers reach outside this folder; filled by the program at start-up.
struct PanelSyncRoutines {
  PanelRequest request;                                       // the panel's blocking request
  std::function<void(PanelMsg)> post;                         // hands a result to the panel
  std::function<std::optional<std::string>()> current_token;  // a copy of the session token
};
void set_panel_sync_routines(PanelSyncRoutines routines);
// A copy, as a worker takes it at its start.
PanelSyncRoutines panel_sync_routines();

// The session number: moved by every log-in and every log-out, so that the answers of workers
// begun under another session can be told apart when they arrive.
uint64_t session_number();
void move_session();
// A new pull number, larger than every one given before.
uint64_t next_pull_number();

// How long after a change the library is pulled again.
inline constexpr std::chrono::milliseconds kResyncDelay{700};

// A change's request as the resync behind it sees it: the change's worker marks it finished once
// its request has an answer, and the resync counts its delay from then. A mark made without a
// change (the default) is finished already.
class ChangeMark {
 public:
  ChangeMark() = default;
  static ChangeMark pending();
  void finish() const;
  void wait() const;

 private:
  struct State {
    std::mutex lock;
    std::condition_variable done_changed;
    bool done = false;
  };
  std::shared_ptr<State> state_;
};

// Finishes the mark when it goes out of scope: the change's request has its answer, whatever
// became of it afterwards.
struct FinishOnExit {
  const ChangeMark& mark;
  ~FinishOnExit() { mark.finish(); }
};

// The worker bodies, each with the routines and the session number its starter took.
void pull_worker(const PanelSyncRoutines& r, uint64_t session);
void account_worker(const PanelSyncRoutines& r, uint64_t session);
void sub_accounts_worker(const PanelSyncRoutines& r, uint64_t session);
// Waits for the change, then `delay`, then pulls; posts the library only when the pull worked.
void resync_worker(const PanelSyncRoutines& r, uint64_t session, const ChangeMark& after,
                   std::chrono::milliseconds delay);
void create_sub_account_worker(const PanelSyncRoutines& r, uint64_t session, const std::string& name,
                               const std::string& password, const ChangeMark& done);
void delete_sub_account_worker(const PanelSyncRoutines& r, uint64_t session, int64_t id, const ChangeMark& done);

// The message of GET /auth/me, or its error text.
std::variant<PanelMsg::Account, std::string> fetch_account_info(const PanelRequest& request);
// The member list; a failed request gives an empty one.
PanelMsg::SubAccounts fetch_sub_accounts(const PanelRequest& request);

// Whether a session token is present (an empty one counts): the panel's logged-in mark. With one
// it starts the library pull, the account and the member list, in that order.
[[nodiscard]] bool refresh_from_cloud();
// One pull of the whole library `kResyncDelay` after `after` finished (after the call for a
// finished mark). Every call gives its own pull.
void resync_later(ChangeMark after = {});
// The team-member changes, each followed by its resync.
void create_sub_account(std::string name, std::string password);
void delete_sub_account_on_server(int64_t id);

}  // namespace library
