// Pictures of the native panel for the screenshot suite: the panel comes up as in the program,
// is given a library of 30 replies in two groups, and each scene (the list, the management page,
// the AI toolbox, the dialogs, an option list) has its back buffer (the whole client area as the
// window shows it) written to <folder>/panel-<scene>-<dpi>.png. Prints one line
// "scene <name> <width>x<height>" per picture, then "ready x y w h" with the window's rectangle
// and keeps the last scene on screen for the given seconds. The last picture, panel-menu-<dpi>.png,
// is the row menu of a right click as the screen shows it.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "library/panel_model.h"
#include "panel/native_panel_win.h"
#include "panel/panel_action.h"
#include "panel/panel_manage_page.h"
#include "panel/panel_options.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_window_win.h"
#include "wine/popup_menu.h"
#include "wine/window_picture.h"

namespace {

bool g_shown = false;

void library_of_thirty(panel::PanelState& s) {
  s.model.sub_cats = {{"cat_pre", "group_work", "售前咨询"}, {"cat_post", "group_work", "售后服务"},
                      {"cat_day", "group_personal", "日常"}};
  s.model.templates.clear();
  const char* cats[] = {"cat_pre", "cat_post", "cat_day"};
  for (int i = 0; i < 30; ++i) {
    s.model.templates.push_back({"srv_" + std::to_string(i), i, "常用话术 " + std::to_string(i + 1),
                                 "亲，您好！第 " + std::to_string(i + 1) +
                                     " 条回复：订单已加急处理，预计 24 小时内发货。\r\n如有问题请随时联系我们。",
                                 cats[i / 10], i % 4 == 1});
  }
  s.logged_in = true;
}

void refilter(panel::PanelState& s, const char* group, const char* category = "") {
  s.model.group_key = group;
  s.model.sub_cat_filter = category;
  library::refilter_templates(s.model);
}

// A paint of the whole panel, done when this returns. The panel's thread may take the paint up
// itself before UpdateWindow asks (which then finds nothing to wait for): the sent message
// behind it comes through only once that paint is over.
void paint(HWND panel) {
  InvalidateRect(panel, nullptr, FALSE);
  UpdateWindow(panel);
  SendMessageW(panel, WM_NULL, 0, 0);
}

// The back buffer as a PNG. On the panel's thread: a device context serves one thread at a time
// under Wine, and the panel may paint between two of this thread's calls.
bool write_buffer_now(const std::string& path, int& width, int& height) {
  panel::PanelWindowParts* parts = panel::panel_window_parts();
  HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(parts->back.dc(), OBJ_BITMAP));
  BITMAP bm{};
  if (!GetObjectW(bitmap, sizeof(bm), &bm)) return false;
  width = bm.bmWidth;
  height = bm.bmHeight;
  return testing_support::write_bitmap_png(parts->back.dc(), bitmap, width, height, path);
}

struct BufferJob {
  std::string path;
  int width = 0, height = 0;
  bool written = false;
};
constexpr UINT kWriteBuffer = WM_APP + 0x100;
WNDPROC g_panel_proc = nullptr;

LRESULT CALLBACK scene_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kWriteBuffer) {
    auto* job = reinterpret_cast<BufferJob*>(lp);
    job->written = write_buffer_now(job->path, job->width, job->height);
    return 0;
  }
  return CallWindowProcW(g_panel_proc, h, msg, wp, lp);
}

bool write_buffer(HWND panel, const std::string& path, int& width, int& height) {
  BufferJob job{path};
  SendMessageW(panel, kWriteBuffer, 0, reinterpret_cast<LPARAM>(&job));
  width = job.width;
  height = job.height;
  return job.written;
}

// The position of the region of `kind` for row `row`, for a hover.
std::ptrdiff_t region_of_row(panel::ActionKind kind, size_t row) {
  for (size_t i = 0; i < panel::HIT_REGIONS.size(); ++i) {
    const panel::PanelAction& a = panel::HIT_REGIONS[i].action;
    if (a.kind == kind && a.index() == row) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The position of the option row that stores `value`, for a hover.
std::ptrdiff_t region_of_option(const std::string& value) {
  for (size_t i = 0; i < panel::HIT_REGIONS.size(); ++i) {
    const panel::PanelAction& a = panel::HIT_REGIONS[i].action;
    if (a.kind == panel::ActionKind::PickOption && a.text() == value) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The row menu of row 1 opened by a right click, written as the screen shows it; the menu is
// then closed with Esc and the panel painted again.
bool write_row_menu(HWND panel, const std::string& path, int& width, int& height) {
  const std::ptrdiff_t row = region_of_row(panel::ActionKind::SelectRow, 1);
  if (row < 0) return false;
  const panel::PanelRect r = panel::HIT_REGIONS[static_cast<size_t>(row)].rect;
  PostMessageW(panel, WM_RBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  HWND menu = testing_support::wait_for_popup_menu(GetCurrentProcessId());
  if (!menu) return false;
  Sleep(300);  // drawn by the panel's thread
  RECT at{};
  GetWindowRect(menu, &at);
  width = at.right - at.left;
  height = at.bottom - at.top;
  const bool written = testing_support::save_screen_picture(at, path);
  testing_support::press_keys(menu, {VK_ESCAPE});
  for (int i = 0; i < 200 && testing_support::wait_for_popup_menu(GetCurrentProcessId(), 0); ++i) Sleep(10);
  paint(panel);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const std::string folder = argc > 1 ? argv[1] : ".";
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 0;
  panel::PanelRoutines routines;
  routines.paint_manage_page = panel::draw_manage_page;
  routines.refresh_from_cloud = [] {
    g_shown = true;
    return true;
  };
  panel::set_panel_routines(routines);
  panel::show_native_panel(true);
  for (int i = 0; i < 500 && !g_shown; ++i) Sleep(10);
  HWND panel = panel::PANEL_HWND.load();
  panel::PanelState* s = panel::PANEL_STATE.get();
  if (!panel || !s) return 2;
  // The show's own paint done, the panel's thread waits in its loop while the state changes.
  SendMessageW(panel, WM_NULL, 0, 0);
  UpdateWindow(panel);
  const int dpi = static_cast<int>(s->dpi);
  g_panel_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(scene_proc)));
  library_of_thirty(*s);

  struct Scene {
    const char* name;
    void (*set)(panel::PanelState&);
  };
  const Scene scenes[] = {
      {"all", [](panel::PanelState& st) { refilter(st, "all"); }},
      {"group", [](panel::PanelState& st) { refilter(st, "group_work", "cat_post"); }},
      {"favourites", [](panel::PanelState& st) { refilter(st, "fav"); }},
      {"selected-hovered", [](panel::PanelState& st) {
         refilter(st, "all");
         st.model.selected = 1;
       }},
      {"empty", [](panel::PanelState& st) {
         st.form["search"] = "没有这样的话术";
         st.model.search_text = "没有这样的话术";
         refilter(st, "all");
       }},
      // The management page: logged out, an owner with team members, and scrolled to its end
      // (the first paint lowers the offset, the second shows it).
      {"manage-logged-out", [](panel::PanelState& st) {
         st.form.erase("search");
         st.model.search_text.clear();
         refilter(st, "all");
         st.manage_open = true;
         st.manage_scroll = 0;
       }},
      {"manage-owner", [](panel::PanelState& st) {
         st.account = panel::AccountInfo{"13800138000", "店长", "owner", true};
         // Member 1005's name is longer than its line at either DPI: the line ends in "…".
         st.sub_accounts = {{11, "1002", "小王", "active"},
                            {12, "1003", "", "active"},
                            {13, "1004", "小李", "disabled"},
                            {14, "1005", "客服主管王小明的超长昵称用来检查行尾省略号的显示", "active"},
                            {15, "1006", "小赵", "active"},
                            {16, "1007", "小钱", "active"}};
       }},
      {"manage-end", [](panel::PanelState& st) { st.manage_scroll = 100000; }},
      {"toast", [](panel::PanelState& st) {
         st.manage_open = false;
         st.account.reset();
         st.sub_accounts.clear();
         st.form.erase("search");
         st.model.search_text.clear();
         refilter(st, "all");
         st.toast_text = "✓ 已发送：常用话术 2";
         st.toast_since = std::chrono::steady_clock::now();
       }},
      // The AI toolbox: each tool, a run in progress, three cards, an error.
      {"ai-smart", [](panel::PanelState& st) {
         st.toast_text.reset();
         st.tab = 1;
         st.ai_tool = 0;
         st.ai_count_choice = 1;
         st.form["ai_msg"] = "亲，我昨天下的单什么时候能发货？着急用，麻烦快一点。";
         st.form["ai_identity"] = "客户";
       }},
      {"ai-polish", [](panel::PanelState& st) {
         st.ai_tool = 1;
         st.form["polish_msg"] = "这个价格真的不能再低了，你再考虑一下吧";
         st.form["polish_style"] = "更专业正式";
       }},
      {"ai-moments", [](panel::PanelState& st) { st.ai_tool = 2; }},
      {"ai-busy", [](panel::PanelState& st) {
         st.ai_tool = 0;
         st.ai_busy = true;
       }},
      {"ai-results", [](panel::PanelState& st) {
         st.ai_busy = false;
         st.ai_results = {
             {"安抚式", "亲，非常理解您着急的心情，我这边马上帮您催促仓库，今天之内一定安排发出，请您放心。"},
             {"专业式", "您好，您的订单已进入打包环节，预计今日 18 点前发出，发货后物流单号会第一时间同步给您。"},
             {"简洁式", "今天发，放心～"},
         };
       }},
      {"ai-error", [](panel::PanelState& st) {
         st.ai_results.clear();
         st.ai_message = "AI 请求失败：网络连接超时，请稍后重试";
       }},
      // The three dialogs filled in, then a category list open over the script editor.
      {"dialog-script", [](panel::PanelState& st) {
         st.ai_message.clear();
         st.tab = 0;
         st.dialog = panel::PanelDialog{panel::DialogKind::ScriptEditor, std::string("srv_1")};
         st.form["dlg_title"] = "催发货安抚";
         st.form["dlg_content"] = "亲，已经帮您加急处理了，\n今天一定安排发出，请您放心～";
         st.form["dlg_sub"] = "cat_post";
       }},
      {"dialog-category", [](panel::PanelState& st) {
         st.dialog = panel::PanelDialog{panel::DialogKind::CategoryEditor, std::nullopt};
         st.form["dlg_parent"] = "group_work";
         st.form["dlg_name"] = "物流查询";
       }},
      {"dialog-member", [](panel::PanelState& st) {
         st.dialog = panel::PanelDialog{panel::DialogKind::NewSubAccount, std::nullopt};
         st.form["sa_name0"] = "小王";
         st.form["sa_pwd0"] = "abc123456";
       }},
      {"options-over-dialog", [](panel::PanelState& st) {
         st.dialog = panel::PanelDialog{panel::DialogKind::ScriptEditor, std::nullopt};
       }},
      // Last, kept on screen: the list again with pinning and docking off.
      {"pin-snap-off", [](panel::PanelState& st) {
         st.dialog = {};
         st.option_open = false;
         st.pinned = false;
         st.snap_on = false;
       }},
  };
  for (const Scene& scene : scenes) {
    panel::HOVER_REGION.store(-1);
    scene.set(*s);
    paint(panel);
    if (std::string(scene.name) == "manage-end") paint(panel);
    if (std::string(scene.name) == "selected-hovered") {
      // The pointer over row 3: the next pass draws it hovered.
      panel::HOVER_REGION.store(region_of_row(panel::ActionKind::SelectRow, 3));
      paint(panel);
    }
    if (std::string(scene.name) == "options-over-dialog") {
      // The category select pressed as the last paint drew it, the pointer on the second row.
      panel::open_option_list(*s, "dlg_sub", panel::HIT_REGIONS);
      paint(panel);
      panel::HOVER_REGION.store(region_of_option("cat_post"));
      paint(panel);
    }
    int w = 0, h = 0;
    const std::string path = folder + "/panel-" + scene.name + "-" + std::to_string(dpi) + ".png";
    if (!write_buffer(panel, path, w, h)) return 3;
    std::printf("scene %s %dx%d\n", scene.name, w, h);
  }
  {
    int w = 0, h = 0;
    if (!write_row_menu(panel, folder + "/panel-menu-" + std::to_string(dpi) + ".png", w, h)) return 4;
    std::printf("scene menu %dx%d\n", w, h);
  }
  RECT r{};
  GetWindowRect(panel, &r);
  std::printf("ready %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(seconds) * 1000);
  return 0;
}
