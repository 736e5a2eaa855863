// The refresh, resync and team-member workers, their starters and the two numbers.
#include "library/cloud_sync.h"

#include <atomic>
#include <thread>
#include <utility>

#include "cloud/api_envelope.h"
#include "common/thread.h"

namespace library {

namespace {

std::mutex g_lock;
PanelSyncRoutines g_routines;

// Starts at 1, so a message carrying 0 belongs to no numbered session.
std::atomic<uint64_t> g_session{1};
// Counts the numbers given out so far; the first pull gets 1.
std::atomic<uint64_t> g_pull{0};

void post(const PanelSyncRoutines& r, uint64_t session, auto body) {
  if (r.post) r.post(PanelMsg{std::move(body), session});
}

cloud::ApiResult send(const PanelSyncRoutines& r, std::string_view method, std::string_view path,
                      std::optional<nlohmann::json> body = std::nullopt) {
  if (!r.request) return {false, nullptr, "未登录，请先登录"};
  return r.request(method, path, std::move(body));
}

}  // namespace

void set_panel_sync_routines(PanelSyncRoutines routines) {
  std::lock_guard g(g_lock);
  g_routines = std::move(routines);
}

PanelSyncRoutines panel_sync_routines() {
  std::lock_guard g(g_lock);
  // The copy lets workers call the routines without the lock, so a slow request does not hold up
  // set_panel_sync_routines.
  return g_routines;
}

uint64_t session_number() { return g_session.load(); }
void move_session() { g_session.fetch_add(1); }
// fetch_add returns the old value, hence the + 1: with 4 stored, it stores 5 and returns 5. Being
// one atomic step, it never gives two threads the same number.
uint64_t next_pull_number() { return g_pull.fetch_add(1) + 1; }

// Copies of the returned mark share one state, so finishing any copy releases a waiter on another.
// A default-made mark has no state, and for it finish and wait do nothing.
ChangeMark ChangeMark::pending() {
  ChangeMark mark;
  mark.state_ = std::make_shared<State>();
  return mark;
}

void ChangeMark::finish() const {
  if (!state_) return;
  {
    std::lock_guard g(state_->lock);
    // Changed under the lock, so that a waiter which has just seen `false` cannot miss the
    // notification before it sleeps.
    state_->done = true;
  }
  state_->done_changed.notify_all();
}

void ChangeMark::wait() const {
  if (!state_) return;
  std::unique_lock g(state_->lock);
  // The predicate covers a change that finished before the wait began, as well as spurious
  // wake-ups. There is no time limit, so every pending mark must be finished on every path of its
  // worker.
  state_->done_changed.wait(g, [this] { return state_->done; });
}

// The string alternative is the error text, which account_worker posts as a Failed message.
std::variant<PanelMsg::Account, std::string> fetch_account_info(const PanelRequest& request) {
  cloud::ApiResult answer = request("GET", "/auth/me", std::nullopt);
  if (!answer.ok) return std::move(answer.error);
  return PanelMsg::Account{read_account_info(answer.data)};
}

PanelMsg::SubAccounts fetch_sub_accounts(const PanelRequest& request) {
  const cloud::ApiResult answer = request("GET", "/auth/subaccounts", std::nullopt);
  // A failure gives the same empty list as a team without members; no error is reported.
  if (!answer.ok) return {};
  return {read_sub_accounts(answer.data)};
}

void pull_worker(const PanelSyncRoutines& r, uint64_t session) {
  // Taken before the download, so numbers follow the order in which pulls began, not the order in
  // which they end. If this pull is 7 and the scripts are cleared meanwhile, the clear takes 8,
  // and the late Reload is recognisably older.
  const uint64_t pull = next_pull_number();
  PullResult result = r.request ? pull_library(r.request) : PullResult{std::string("未登录，请先登录")};
  if (auto* lists = std::get_if<LibraryLists>(&result))
    post(r, session, PanelMsg::Reload{std::move(*lists), pull});
  else
    post(r, session, PanelMsg::Failed{std::move(std::get<std::string>(result))});
}

void account_worker(const PanelSyncRoutines& r, uint64_t session) {
  if (!r.request) return post(r, session, PanelMsg::Failed{"未登录，请先登录"});
  auto result = fetch_account_info(r.request);
  if (auto* account = std::get_if<PanelMsg::Account>(&result))
    post(r, session, std::move(*account));
  else
    post(r, session, PanelMsg::Failed{std::move(std::get<std::string>(result))});
}

void sub_accounts_worker(const PanelSyncRoutines& r, uint64_t session) {
  post(r, session, r.request ? fetch_sub_accounts(r.request) : PanelMsg::SubAccounts{});
}

// Waits for the change to be answered, then for the delay, and only then pulls, so the library it
// reads was requested after the change. A failure posts nothing, unlike in pull_worker.
void resync_worker(const PanelSyncRoutines& r, uint64_t session, const ChangeMark& after,
                   std::chrono::milliseconds delay) {
  after.wait();
  std::this_thread::sleep_for(delay);
  if (!r.request) return;
  // Taken after the wait. A number taken earlier would rank this pull below others begun during
  // the wait, although it reads newer data.
  const uint64_t pull = next_pull_number();
  PullResult result = pull_library(r.request);
  if (auto* lists = std::get_if<LibraryLists>(&result)) post(r, session, PanelMsg::Reload{std::move(*lists), pull});
}

void create_sub_account_worker(const PanelSyncRoutines& r, uint64_t session, const std::string& name,
                               const std::string& password, const ChangeMark& done) {
  // Outlives the inner block, whose end finishes the mark before the outcome is posted.
  cloud::ApiResult answer;
  {
    FinishOnExit finished{done};
    answer = send(r, "POST", "/auth/subaccounts", sub_account_body(name, password));
  }
  if (answer.ok)
    post(r, session, PanelMsg::Notice{"子账号已创建"});
  else
    post(r, session, PanelMsg::Failed{std::move(answer.error)});
}

void delete_sub_account_worker(const PanelSyncRoutines& r, uint64_t session, int64_t id, const ChangeMark& done) {
  cloud::ApiResult answer;
  {
    FinishOnExit finished{done};
    answer = send(r, "DELETE", sub_account_path(id));
  }
  if (answer.ok)
    post(r, session, PanelMsg::Notice{"子账号已删除"});
  else
    post(r, session, PanelMsg::Failed{std::move(answer.error)});
}

bool refresh_from_cloud() {
  const PanelSyncRoutines r = panel_sync_routines();
  // False means that nothing was started and no message will come.
  if (!r.current_token || !r.current_token()) return false;
  // Read once, so that all three workers carry the same number even if the session moves while
  // they are being started. They run independently and may post in any order.
  const uint64_t session = session_number();
  vel::start_detached("library pull", [r, session] { pull_worker(r, session); });
  vel::start_detached("account", [r, session] { account_worker(r, session); });
  vel::start_detached("team members", [r, session] { sub_accounts_worker(r, session); });
  return true;
}

void resync_later(ChangeMark after) {
  // Taken at the call, not after the wait. If the user logs out in between, the Reload still
  // carries the old session's number.
  const uint64_t session = session_number();
  vel::start_detached("resync", [r = panel_sync_routines(), session, after = std::move(after)] {
    resync_worker(r, session, after, kResyncDelay);
  });
}

void create_sub_account(std::string name, std::string password) {
  const ChangeMark mark = ChangeMark::pending();
  const uint64_t session = session_number();
  // The name and password are moved into the closure, which must own them because the thread
  // outlives this call.
  vel::start_detached("team member creation",
                      [r = panel_sync_routines(), session, name = std::move(name), password = std::move(password),
                       mark] { create_sub_account_worker(r, session, name, password, mark); });
  resync_later(mark);
}

void delete_sub_account_on_server(int64_t id) {
  const ChangeMark mark = ChangeMark::pending();
  const uint64_t session = session_number();
  vel::start_detached("team member deletion", [r = panel_sync_routines(), session, id, mark] {
    delete_sub_account_worker(r, session, id, mark);
  });
  // Called whatever the deletion's outcome, which is not known yet. The resync waits on the mark
  // and pulls after a failure too.
  resync_later(mark);
}

}  // namespace library
