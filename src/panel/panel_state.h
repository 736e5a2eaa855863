// The native panel's one state record, owned by its UI thread, and the panel's process-wide
// cells that other threads may read. The window's own handles (the window, the two edits, the
// fonts and the back buffer) live beside it in the window adapter.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panel/panel_records.h"
#include "panel/panel_style.h"

namespace shell { struct App; }

namespace panel {

struct PanelState {
  PanelModel model;  // the library, its filters and rows

  // Pages, overlays and the dialog.
  uint8_t tab = 0;  // 0 list "定制话术", 1 AI "AI工具箱"
  bool manage_open = false;
  bool option_open = false;
  std::string option_field;
  std::vector<OptionItem> option_items;
  PanelRect option_anchor;
  int32_t option_scroll = 0;  // how far a list taller than the client area is scrolled up
  PanelDialog dialog;

  // AI tools.
  size_t ai_tool = 0;          // 0 smart reply, 1 polish, 2 social-post copy
  size_t ai_count_choice = 4;  // 0 "5 条", 1 "3 条", 2 "1 条"; anything else: one reply, no chip lit
  bool ai_busy = false;
  std::vector<AiResultItem> ai_results;
  std::string ai_message;

  // Form fields and the inline edit.
  FormFields form;
  std::optional<std::string> focused_field;  // the field shown in an inline edit
  bool focused_multiline = false;            // meaningful only with a focused field
  bool suppress_edit_change = false;
  // The field an inline edit opens over once a paint has drawn it: an opened dialog's first text
  // field, so that the dialog takes typing at once.
  std::optional<std::string> edit_when_drawn;

  // The toast.
  std::optional<std::string> toast_text;
  std::chrono::steady_clock::time_point toast_since{};

  // Drawing.
  double dpi = 96;
  PanelSize back_size;  // client size the back buffer was built for

  // Scrolling, header drag.
  int32_t manage_scroll = 0;
  int32_t ai_scroll = 0;
  bool dragging = false;
  PanelPoint drag_origin;

  // Log-in, account and docking flags.
  bool logged_in = false;
  std::optional<AccountInfo> account;
  std::vector<SubAccount> sub_accounts;
  bool snap_on = true;  // "吸"
  // The newest library pull the inbox applied; 0 before the first. An older pull that finishes
  // later is dropped.
  uint64_t last_pull = 0;
  bool pinned = true;   // "固": the window is created topmost

  // The last send of a reply or an AI result, by its kind, row or item, and the time and place
  // of the message that asked for it: a double click on "发送" sends once.
  struct SentPress {
    uint32_t kind = 0;
    size_t item = 0;
    uint32_t at_ms = 0;
    PanelPoint at;
  };
  std::optional<SentPress> last_send;
};

// The one optional state: empty until the window builds it, then kept for the run (log-out
// empties the library but keeps the record). UI thread only.
class PanelStateCell {
 public:
  // The state, or nullptr before the window has built it.
  PanelState* get() { return state_ ? &*state_ : nullptr; }
  // Keeps the state built at window creation (an older one is released first).
  PanelState& install(PanelState state);
  // For routines that cannot run without the state: nullptr after logging the internal error.
  PanelState* require();

 private:
  std::optional<PanelState> state_;
};
extern PanelStateCell PANEL_STATE;

// The panel is shown. Written on the UI thread.
extern std::atomic<bool> PANEL_VISIBLE;

// The application the panel reaches the data file and shared states through: kept by the first
// show that names one, never replaced. Null until then.
shell::App* panel_app_handle();
void keep_panel_app_handle(shell::App* app);

}  // namespace panel
