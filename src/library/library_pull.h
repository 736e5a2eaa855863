// Fetching the whole reply library of the logged-in account, page by page, and turning the
// server's scripts and categories into the panel's records. Blocking; worker threads only.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "library/panel_model.h"

namespace cloud { struct ApiResult; }

namespace library {

// One blocking panel request: method, path under the base address, optional JSON body; gives
// the envelope's `data` or the text for the user. panel_api_request in the program.
using PanelRequest =
    std::function<cloud::ApiResult(std::string_view method, std::string_view path, std::optional<nlohmann::json> body)>;

// The three lists of a library, in the server's order.
struct LibraryLists {
  std::vector<ReplyTemplate> templates;
  std::vector<SubCategory> sub_cats;
  std::vector<NavGroup> groups;

  bool operator==(const LibraryLists&) const = default;
};

// A pull gives the lists or the text for the user.
using PullResult = std::variant<LibraryLists, std::string>;

// Pages of 100 scripts are fetched one after another; a server that keeps promising more would
// otherwise hold the worker for ever.
inline constexpr int64_t kPullPageCap = 10000;
inline constexpr int64_t kPullPageSize = 100;

// "/replies?page=N&page_size=100".
std::string replies_page_path(int64_t page);

// One server script: "srv_<id>" (digit 0 without an integer id), its cloud id, the title
// ("未命名" when absent, "" kept), the content, "cat_<category_id>" or "" and no favourite mark.
ReplyTemplate reply_from_cloud(const nlohmann::json& reply);
// One server category: "cat_<id>", "group_personal" only for the scope "private", the name.
SubCategory category_from_cloud(const nlohmann::json& category);

// Whether one element of a page's list can be taken: an object with an integer id whose title
// and content are strings where it has them. An absent title is the server's untitled script; a
// null one, or any other value, is a record the panel cannot read.
bool readable_reply(const nlohmann::json& reply);

// How many times a pull reads a library that changed under it before it gives up.
inline constexpr int kPullReads = 3;

// The texts of a pull that refused what it read; the panel's lists stay as they were.
std::string malformed_page_text(int64_t page);
std::string unreadable_replies_text(int64_t page, size_t count);
std::string incomplete_pull_text(size_t got, int64_t total);
inline constexpr std::string_view kShiftedPullText = "云端话术在同步期间有变动，本地话术保持不变";

// The whole library as one state of the server, or the text for the user. Pages from 1 until the
// scripts collected reach the total or a page is empty, then the category list; the groups are
// always the two built-in ones. Each page must be an object with a `list` array of readable
// scripts and an integer `total`, else the pull fails. A library of one page is one answer; a
// longer one is read again from page 1 between two reads of the library's version, and its pages
// must agree on the total and hold exactly that many scripts: when they do not, or the version
// moved, the library is read again, `kPullReads` times at most. Any failed request fails the
// whole pull with its text, and so does needing more than `page_cap` pages: nothing half-fetched
// or mixed is ever handed on.
PullResult pull_library(const PanelRequest& request, int64_t page_cap = kPullPageCap);

}  // namespace library
