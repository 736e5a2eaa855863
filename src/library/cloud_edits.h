// The panel's changes on the server: creating and deleting a category, saving and deleting a
// script, and deleting every script. The request bodies, paths and the delete-all collection are
// plain functions; each worker sends through the panel's request routine, never touches the
// panel's state and ends by posting one message. The starters run on the panel's UI thread.
#pragma once
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/cloud_sync.h"

namespace library {

// {"name": the trimmed name, "scope": "private" for "group_personal", else "shared"}.
nlohmann::json category_body(std::string_view name, std::string_view group_id);
// {"category_id": the category's server id, "content": as typed, "title": trimmed}.
nlohmann::json reply_body(std::string_view title, std::string_view content, int64_t category_id);
// "/categories/<id>" and "/replies/<id>", the id in decimal with its sign.
std::string category_path(int64_t id);
std::string reply_path(int64_t id);

// The request that saves a script: a PUT to its server id, or a POST for a script the server
// does not know yet.
struct SaveRequest {
  std::string method;
  std::string path;
};
SaveRequest save_reply_request(std::optional<int64_t> cloud_id);

// What deleting every script collected before its first deletion.
struct ReplyIdCollection {
  std::vector<int64_t> ids;                 // every integer id, in page order
  std::optional<std::string> first_failed;  // the text of a failed first page: nothing to go on
};
// Pages from 1 until a page is empty or has no list, a request fails, the ids collected reach
// the page's integer `total` (0 without one), or `page_cap` pages were read. Elements without
// an integer id are skipped and not counted.
ReplyIdCollection collect_reply_ids(const PanelRequest& request, int64_t page_cap = kPullPageCap);
// "已删除 N 条", with "，失败 M 条" when some deletions failed.
std::string delete_all_notice(size_t deleted, size_t failed);

// The confirmations (a saved script's is kReplySaved).
inline constexpr std::string_view kCategoryCreated = "分类已创建";
inline constexpr std::string_view kCategoryDeleted = "分类已删除";
inline constexpr std::string_view kReplyDeleted = "已删除";

// The server id a script's creation got, or none when it failed; handed from one save of a new
// script to the next save of the same script, which may start before the first one's answer has
// reached the panel's copy.
using CreatedId = std::shared_future<std::optional<int64_t>>;

// One save: the script's local id, its server id when it has one, and its request body. A save
// of a script without a server id waits for `earlier` (when valid): its id makes this save a
// PUT, its failure leaves the creation to this save. Whatever id the script has after this save
// goes into `outcome` (when set), for the next one.
struct ReplySave {
  std::string local_id;
  std::optional<int64_t> cloud_id;
  nlohmann::json body;
  CreatedId earlier{};
  std::shared_ptr<std::promise<std::optional<int64_t>>> outcome{};
};

// The worker bodies, each with the routines and the session number its starter took; `done`
// is marked once the request has its answer.
void create_category_worker(const PanelSyncRoutines& r, uint64_t session, const nlohmann::json& body,
                            const ChangeMark& done);
void delete_category_worker(const PanelSyncRoutines& r, uint64_t session, int64_t id, const ChangeMark& done);
// A new script's server id, read from the answer of its POST, travels back with the confirmation
// so that the panel's copy knows it: a second save is then a PUT, not a second script; a save
// started before that is chained to the first through `earlier` and `outcome`.
void save_reply_worker(const PanelSyncRoutines& r, uint64_t session, const ReplySave& save, const ChangeMark& done);
void delete_reply_worker(const PanelSyncRoutines& r, uint64_t session, int64_t id, const ChangeMark& done);
// The deletion of a new script whose creation was still under way: it waits for the id that
// creation got and deletes that; when the creation failed nothing is sent and the script is
// said to have been deleted locally only.
void delete_created_reply_worker(const PanelSyncRoutines& r, uint64_t session, const CreatedId& creation,
                                 const ChangeMark& done);
// Collects every id first, then deletes them one by one; a failed first page is reported as
// such, anything else as the count of what went and what did not.
void delete_all_replies_worker(const PanelSyncRoutines& r, uint64_t session, int64_t page_cap = kPullPageCap);

// The starters: each starts its worker on a thread of its own and, except the delete-all, a
// resync behind it. Saves of one new script in one session are chained, so it is created once.
void create_category_on_server(std::string_view name, std::string_view group_id);
void delete_category_on_server(int64_t id);
void save_reply_on_server(std::string local_id, std::optional<int64_t> cloud_id, std::string_view title,
                          std::string_view content, int64_t category_id);
// A script's deletion: by its server id, or, for a new script saved in this session whose
// creation has not reached the panel's copy yet, chained to that creation. False when the
// script has neither: it never reached the server and nothing is sent.
bool delete_reply_on_server(std::string_view local_id, std::optional<int64_t> cloud_id);
void delete_all_replies_on_server();

}  // namespace library
