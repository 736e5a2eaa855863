// The plain records the panel holds: the reply library, the account and the AI cards (the
// library's own records), the open dialog, option rows, AI result cards and the form fields. No behaviour
// lives here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/account.h"
#include "library/panel_document.h"
#include "library/panel_model.h"
#include "library/panel_msg.h"

namespace panel {

// The reply library and its filtered rows are the library's own records.
using ReplyTemplate = library::ReplyTemplate;
using SubCategory = library::SubCategory;
using NavGroup = library::NavGroup;
using PanelModel = library::PanelModel;
using PanelLibrary = library::PanelData;

// The logged-in user and the team members, as the library reads them from the server.
using AccountInfo = library::AccountInfo;
using SubAccount = library::SubAccount;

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

// One AI result card, as the library makes them from an answer.
using AiResultItem = library::AiResultItem;

// Every panel input's text by field name. Entries are added or replaced, never removed.
using FormFields = std::map<std::string, std::string, std::less<>>;

}  // namespace panel
