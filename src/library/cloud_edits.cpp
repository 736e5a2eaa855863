// The cloud edit workers, their bodies and paths, and the delete-all collection.
#include "library/cloud_edits.h"

#include <chrono>
#include <future>
#include <map>
#include <utility>

#include "cloud/api_envelope.h"
#include "common/json_text.h"
#include "common/text.h"
#include "common/thread.h"

namespace library {

namespace {

using nlohmann::json;

// The session number is the one the starter took, not the current one, so a message from before a
// log-out can be told apart from newer ones.
void post(const PanelSyncRoutines& r, uint64_t session, auto body) {
  if (r.post) r.post(PanelMsg{std::move(body), session});
}

cloud::ApiResult send(const PanelSyncRoutines& r, std::string_view method, std::string_view path,
                      std::optional<json> body = std::nullopt) {
  // Without a request routine the caller gets an ordinary failed answer, so its usual error path
  // reports it.
  if (!r.request) return {false, nullptr, "未登录，请先登录"};
  return r.request(method, path, std::move(body));
}

// One request, then its confirmation or its error text.
void one_request(const PanelSyncRoutines& r, uint64_t session, std::string_view method, std::string_view path,
                 std::optional<json> body, std::string_view confirmation, const ChangeMark& done) {
  // Declared outside the inner block so that it outlives `finished`. The block ends before the
  // message is posted, so the resync waiting on `done` can go on as soon as the request has its
  // answer, whether it succeeded or not.
  cloud::ApiResult answer;
  {
    FinishOnExit finished{done};
    answer = send(r, method, path, std::move(body));
  }
  if (answer.ok)
    post(r, session, PanelMsg::Notice{std::string(confirmation)});
  else
    post(r, session, PanelMsg::Failed{std::move(answer.error)});
}

// The last save of each new script of this session, by local id: the next save or the deletion
// of that script waits for it. On the UI thread only.
std::map<std::string, CreatedId, std::less<>>& creations_of_this_session() {
  static uint64_t chained_session = 0;
  static std::map<std::string, CreatedId, std::less<>> last_save;
  // The map is emptied lazily, at the first use after move_session has changed the number. A save
  // in the new session therefore never chains to a creation made under the old one.
  if (chained_session != session_number()) {
    last_save.clear();
    chained_session = session_number();
  }
  return last_save;
}

// The id an earlier creation got; none when it failed or ended without a word.
std::optional<int64_t> created_id(const CreatedId& creation) {
  // get() blocks until the earlier save sets its promise, and the future must be valid. If that
  // save ended without setting it, destroying the promise releases the waiter with a future_error,
  // which counts as a failed creation.
  try {
    return creation.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

// Gives none for a non-object, a missing key or a value that json_int64 does not accept, so
// callers can read a server answer without checking its shape first.
std::optional<int64_t> int_member(const json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  return it == object.end() ? std::nullopt : vel::json_int64(*it);
}

}  // namespace

json category_body(std::string_view name, std::string_view group_id) {
  // The comparison is exact: any other group id, the empty one included, makes the category
  // shared.
  return {{"name", std::string(vel::trim_unicode(name))},
          {"scope", group_id == "group_personal" ? "private" : "shared"}};
}

json reply_body(std::string_view title, std::string_view content, int64_t category_id) {
  return {{"category_id", category_id},
          {"content", std::string(content)},
          {"title", std::string(vel::trim_unicode(title))}};
}

std::string category_path(int64_t id) { return "/categories/" + std::to_string(id); }
std::string reply_path(int64_t id) { return "/replies/" + std::to_string(id); }

// With server id 42 this is PUT "/replies/42"; without an id it is POST "/replies".
SaveRequest save_reply_request(std::optional<int64_t> cloud_id) {
  if (cloud_id) return {"PUT", reply_path(*cloud_id)};
  return {"POST", "/replies"};
}

// Reads page after page and only gathers ids. With a total of 250 and pages bringing 100, 100 and
// 50 ids, it stops after the third page without asking for a fourth.
ReplyIdCollection collect_reply_ids(const PanelRequest& request, int64_t page_cap) {
  ReplyIdCollection out;
  for (int64_t page = 1; page <= page_cap; ++page) {
    cloud::ApiResult answer = request("GET", replies_page_path(page), std::nullopt);
    if (!answer.ok) {
      // Only a failed first page is reported as an error. A later failure ends the collection but
      // keeps the ids found so far, and the caller goes on to delete those.
      if (page == 1) out.first_failed = std::move(answer.error);
      break;
    }
    const json& data = answer.data;
    // Points into `answer`, which lives until the end of this round of the loop. Null stands for a
    // missing or non-array list and ends the paging just as an empty one does.
    const json* list = nullptr;
    if (data.is_object()) {
      const auto it = data.find("list");
      if (it != data.end() && it->is_array()) list = &*it;
    }
    if (!list || list->empty()) break;
    for (const json& reply : *list)
      if (const auto id = int_member(reply, "id")) out.ids.push_back(*id);
    const int64_t total = int_member(data, "total").value_or(0);
    // A total that is missing, zero or negative ends the collection after this page. That test
    // comes first because a negative total cast to unsigned would be huge, and paging would run on
    // to the cap.
    if (total <= 0 || out.ids.size() >= static_cast<uint64_t>(total)) break;
  }
  return out;
}

// 5 and 2 give "已删除 5 条，失败 2 条"; 5 and 0 give only "已删除 5 条".
std::string delete_all_notice(size_t deleted, size_t failed) {
  std::string text = "已删除 " + std::to_string(deleted) + " 条";
  if (failed > 0) text += "，失败 " + std::to_string(failed) + " 条";
  return text;
}

void create_category_worker(const PanelSyncRoutines& r, uint64_t session, const json& body, const ChangeMark& done) {
  one_request(r, session, "POST", "/categories", body, kCategoryCreated, done);
}

void delete_category_worker(const PanelSyncRoutines& r, uint64_t session, int64_t id, const ChangeMark& done) {
  one_request(r, session, "DELETE", category_path(id), std::nullopt, kCategoryDeleted, done);
}

void save_reply_worker(const PanelSyncRoutines& r, uint64_t session, const ReplySave& save, const ChangeMark& done) {
  // Settles the script's id, sends the request, hands the id on and only then posts. If a first
  // save's POST gets id 7, a second save started meanwhile waits for it and sends PUT "/replies/7"
  // instead of creating the script again.
  std::optional<int64_t> cloud_id = save.cloud_id;
  std::optional<int64_t> created;
  cloud::ApiResult answer;
  {
    // Covers the wait for the earlier save as well as the request, so the resync behind this save
    // starts after both.
    FinishOnExit finished{done};
    if (!cloud_id && save.earlier.valid()) cloud_id = created_id(save.earlier);  // none: create it
    const SaveRequest request = save_reply_request(cloud_id);
    answer = send(r, request.method, request.path, save.body);
    // Read only after a POST, so a PUT ends in the plain notice and only a creation sends
    // PanelMsg::Saved with a new id.
    if (answer.ok && !cloud_id) created = int_member(answer.data, "id");
    // Set on failure too, because the next save or deletion may be blocked on it. A failed PUT
    // still hands on the known id, while a failed POST hands on none and leaves the creation to
    // the next save. A promise takes one value only, so this must run once per save.
    if (save.outcome) save.outcome->set_value(cloud_id ? cloud_id : created);
  }
  if (!answer.ok) return post(r, session, PanelMsg::Failed{std::move(answer.error)});
  if (created)
    post(r, session, PanelMsg::Saved{save.local_id, *created});
  else
    post(r, session, PanelMsg::Notice{std::string(kReplySaved)});
}

void delete_reply_worker(const PanelSyncRoutines& r, uint64_t session, int64_t id, const ChangeMark& done) {
  one_request(r, session, "DELETE", reply_path(id), std::nullopt, kReplyDeleted, done);
}

void delete_created_reply_worker(const PanelSyncRoutines& r, uint64_t session, const CreatedId& creation,
                                 const ChangeMark& done) {
  if (const std::optional<int64_t> id = created_id(creation)) return delete_reply_worker(r, session, *id, done);
  // No request is sent on this path, so nothing else would finish the mark. ChangeMark::wait has
  // no timeout, and the resync behind this deletion would wait forever.
  done.finish();
  post(r, session, PanelMsg::Notice{std::string(kLocalOnlyDeleted)});
}

void delete_all_replies_worker(const PanelSyncRoutines& r, uint64_t session, int64_t page_cap) {
  if (!r.request) return post(r, session, PanelMsg::Failed{"未登录，请先登录"});
  // All ids are gathered before the first deletion, since deleting between page requests could
  // move the remaining scripts to pages already read.
  ReplyIdCollection collected = collect_reply_ids(r.request, page_cap);
  if (collected.first_failed) return post(r, session, PanelMsg::Failed{std::move(*collected.first_failed)});
  size_t deleted = 0;
  // A failed deletion does not stop the loop. It shows up only as the difference between the ids
  // collected and the ones deleted.
  for (const int64_t id : collected.ids)
    if (r.request("DELETE", reply_path(id), std::nullopt).ok) ++deleted;
  post(r, session, PanelMsg::Notice{delete_all_notice(deleted, collected.ids.size() - deleted)});
}

void create_category_on_server(std::string_view name, std::string_view group_id) {
  // The worker and the resync hold copies of one mark, which is how the resync learns that the
  // request is over.
  const ChangeMark mark = ChangeMark::pending();
  // The body and the session number are taken here, on the caller's thread: the name is only a
  // view that may not outlive this call, and a log-out after this point must not renumber the
  // worker's message.
  vel::start_detached("category creation",
                      [r = panel_sync_routines(), session = session_number(), body = category_body(name, group_id),
                       mark] { create_category_worker(r, session, body, mark); });
  resync_later(mark);
}

void delete_category_on_server(int64_t id) {
  const ChangeMark mark = ChangeMark::pending();
  vel::start_detached("category deletion", [r = panel_sync_routines(), session = session_number(), id, mark] {
    delete_category_worker(r, session, id, mark);
  });
  resync_later(mark);
}

void save_reply_on_server(std::string local_id, std::optional<int64_t> cloud_id, std::string_view title,
                          std::string_view content, int64_t category_id) {
  const ChangeMark mark = ChangeMark::pending();
  ReplySave save{local_id, cloud_id, reply_body(title, content, category_id)};
  // A script with a server id is saved by PUT and needs no chain. Only a script without one could
  // be created twice.
  if (!cloud_id) {
    CreatedId& last = creations_of_this_session()[local_id];
    // Takes the previous save's future before `last` is replaced below; the other way round this
    // save would wait for itself. For the first save the map has just made an empty future, which
    // the worker skips.
    save.earlier = last;
    // Shared because a promise cannot be copied, and because the worker has to set it through a
    // const ReplySave.
    save.outcome = std::make_shared<std::promise<std::optional<int64_t>>>();
    last = save.outcome->get_future().share();
  }
  vel::start_detached("script save",
                      [r = panel_sync_routines(), session = session_number(), save = std::move(save), mark] {
                        save_reply_worker(r, session, save, mark);
                      });
  resync_later(mark);
}

bool delete_reply_on_server(std::string_view local_id, std::optional<int64_t> cloud_id) {
  // Stays empty when the script has a server id. Otherwise it is a copy of the last save's future,
  // so the worker can wait on it without touching the map, which belongs to the UI thread.
  CreatedId creation;
  if (!cloud_id) {
    const auto& creations = creations_of_this_session();
    const auto it = creations.find(local_id);
    if (it == creations.end() || !it->second.valid()) return false;
    creation = it->second;
    // Answered already, its id not yet in the panel's copy: that id, or nothing to delete.
    if (creation.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      // Does not block the UI thread, since the zero-second poll has just found the future ready.
      // A creation still under way is waited for on the worker's thread instead.
      cloud_id = created_id(creation);
      if (!cloud_id) return false;
    }
  }
  const ChangeMark mark = ChangeMark::pending();
  if (cloud_id) {
    vel::start_detached("script deletion", [r = panel_sync_routines(), session = session_number(), id = *cloud_id,
                                            mark] { delete_reply_worker(r, session, id, mark); });
  } else {
    vel::start_detached("script deletion",
                        [r = panel_sync_routines(), session = session_number(), creation = std::move(creation), mark] {
                          delete_created_reply_worker(r, session, creation, mark);
                        });
  }
  resync_later(mark);
  return true;
}

void delete_all_replies_on_server() {
  // Takes no ChangeMark and starts no resync, unlike the other starters.
  vel::start_detached("delete all scripts", [r = panel_sync_routines(), session = session_number()] {
    delete_all_replies_worker(r, session);
  });
}

}  // namespace library
