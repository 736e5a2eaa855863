// The plain records the panel holds: the reply library (replies, categories, groups, and the
// filters and rows over them), the account, the open dialog, option rows, AI result cards and
// the form fields. No behaviour lives here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace panel {

// One reply.
struct ReplyTemplate {
  std::string id;                   // "srv_<n>" after a pull, "local_<ms>" before it comes back
  std::optional<int64_t> cloud_id;  // the server's id; none for a reply the server does not know
  std::string title;
  std::string content;              // what is pasted or sent
  std::string subCat;               // id of its SubCategory; empty for none
  bool fav = false;
};

// One second-level category.
struct SubCategory {
  std::string id;
  std::optional<int64_t> cloud_id;
  std::string parentId;  // id of its NavGroup
  std::string name;
};

// One first-level group.
struct NavGroup {
  std::string id;
  std::string name;
  std::string icon;
  std::string type;  // "shared" or "private"
};

// What the data file holds for the panel: its replies and categories, in file order.
struct PanelLibrary {
  std::vector<ReplyTemplate> templates;
  std::vector<SubCategory> sub_cats;
};

// The library as the list page sees it: the three lists, the filters and the rows they leave.
struct PanelModel {
  std::vector<ReplyTemplate> templates;  // library order is display order
  std::vector<SubCategory> sub_cats;     // chip order
  std::vector<NavGroup> groups;
  std::string group_key = "all";         // "all", "fav" or a group id
  std::string sub_cat_key;               // a category id; empty for every category of the group
  std::string search_text;               // as typed; trimmed and lower-cased when applied
  std::vector<size_t> visible;           // indices into `templates`, in order
  int32_t selected = -1;                 // row of `visible`; -1 none
  int32_t list_scroll = 0;
};

// The logged-in user and the team members; carried whole, read by the management page only.
struct AccountInfo {
  std::string phone;
  std::string name;
  std::string role;
  bool admin = false;
};
struct SubAccount {
  int64_t id = 0;
  std::string account_code;
  std::string name;
  std::string status = "active";
};

// The one modal dialog. The kind numbers are the panel's own and go nowhere.
enum class DialogKind : uint32_t { None = 0, ScriptEditor = 1, CategoryEditor = 2, NewSubAccount = 4 };
struct PanelDialog {
  DialogKind kind = DialogKind::None;
  // ScriptEditor: the edited reply; CategoryEditor: the edited category; none creates a record.
  std::optional<std::string> id;
};

// One row of an open option list: what it shows and what picking it stores.
struct OptionItem {
  std::string label;
  std::string value;
};

// One AI result card.
struct AiResultItem {
  std::string label;  // a reply style's name, or "回复"
  std::string text;
};

// Every panel input's text by field name. Entries are added or replaced, never removed.
using FormFields = std::map<std::string, std::string, std::less<>>;

}  // namespace panel
