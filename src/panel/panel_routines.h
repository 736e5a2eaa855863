// What the panel calls in other subsystems: the application handle it keeps, the reply
// library's model, the data file, the cloud refresh and the management page. Filled by the program at start-up before the panel is first shown; tests hand in fakes.
// An empty member does nothing (or yields nothing).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_records.h"
#include "panel/panel_style.h"

namespace shell { struct App; }

namespace panel {

struct Canvas;
struct PanelState;

// A reply saved on the server, followed by its resync: `local_id` names the panel's copy; a PUT
// with the reply's server id, else a POST, into the category of that server id.
using SaveReplyOnServer = std::function<void(std::string local_id, std::optional<int64_t> cloud_id, std::string title,
                                             std::string content, int64_t category_cloud_id)>;

struct PanelRoutines {
  // Kept by the first show; the data file and the shared states are reached through it.
  shell::App* app = nullptr;

  // The library's two built-in groups, in order.
  std::function<std::vector<NavGroup>()> default_nav_groups;
  // Replaces the three lists, repairs the filter keys and rebuilds the rows; no save, no paint.
  std::function<void(PanelModel&, std::vector<ReplyTemplate>, std::vector<SubCategory>, std::vector<NavGroup>)>
      set_panel_model;
  // The data file's bytes; none when its path cannot be had or it cannot be read. Never writes.
  std::function<std::optional<std::string>(shell::App&)> read_data_file;
  // The replies and categories of the data file's bytes; an unusable file gives none of either.
  std::function<PanelLibrary(std::string_view bytes)> load_panel_data;
  // With a saved token, starts the library pull and the account and team fetches. Whether
  // there was one: the panel's logged-in mark. On the panel's UI thread.
  std::function<bool()> refresh_from_cloud;
  // Draws the open management page over the client area below the title bar (white ground,
  // its rows and its scroll thumb), lowers its scroll offset to the largest valid one and
  // records its own regions. Inside the paint, on the panel's UI thread.
  std::function<void(Canvas&, PanelState&, PanelSize client)> paint_manage_page;
  // The AI page's run button: reads the chosen tool's input and options from the form and, unless
  // a request runs or the input is blank, starts the request on a worker. On the panel's UI thread.
  std::function<void(PanelState&)> run_ai_tool;
  // A team member's removal on the server, once the user has confirmed it, followed by a resync.
  std::function<void(int64_t member_id)> delete_team_member;

  // What the panel's actions call (an empty member does nothing). The library as the data file
  // holds it, written whole from the model.
  std::function<void(const PanelModel&)> save_panel_data;
  // One pull of the whole library shortly after a change.
  std::function<void()> resync_later;
  // Starts deleting a reply on the server by its server id, or once its creation still under way
  // has one, followed by its resync; the result arrives through the inbox. False when the reply
  // never reached the server and nothing was sent.
  std::function<bool(std::string_view reply_id, std::optional<int64_t> cloud_id)> delete_reply_on_server;
  // The dialogs' and deletions' changes on the server, each followed by its own resync; results
  // arrive through the inbox. A reply saved, a category created in a group, a category deleted,
  // a team member created.
  SaveReplyOnServer save_reply_on_server;
  std::function<void(std::string name, std::string group_id)> create_category_on_server;
  std::function<void(int64_t cloud_id)> delete_category_on_server;
  std::function<void(std::string name, std::string password)> create_team_member;
  // The management page's tiles and the log-out, each with its own boxes, toasts and workers.
  std::function<void(PanelState&)> export_scripts_csv;
  std::function<void(PanelState&)> import_scripts_file;
  std::function<void(PanelState&)> clear_all_scripts;
  std::function<void(PanelState&)> logout;
  // A page of the site ("/portal.html") in the default browser.
  std::function<void(std::string_view path)> open_site_page;
  // The log-in window, shown and brought to the front.
  std::function<void(shell::App&)> show_login_window;
};

// Set before the panel's thread starts; read on that thread.
void set_panel_routines(PanelRoutines routines);
const PanelRoutines& panel_routines();

}  // namespace panel
