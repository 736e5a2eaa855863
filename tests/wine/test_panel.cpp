// The native panel on real Win32: its window coming up in a process of its own (one UI thread,
// centred, its log lines; the size at 120 and 144 DPI), close requests and minimising that must
// not lose the panel, the hide with an open inline edit, the rebuild for a new DPI, the GDI
// primitives on a memory context (edges of an outline, ampersands, no objects left behind), the
// paint pass on the real window (its back buffer, its regions, no objects left behind) and into
// a picture (previews of whole lines), and the question box answered by hand.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "library/panel_model.h"
#include "panel/native_panel_win.h"
#include "panel/panel_boxes.h"
#include "panel/panel_canvas.h"
#include "panel/panel_canvas_win.h"
#include "panel/panel_paint.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_window_win.h"
#include "wine/capture.h"
#include "wine/dialog_windows.h"
#include "wine/page_channel.h"
#include "wine/program_fixture.h"
#include "wine/window_picture.h"
#include "wine/window_thread.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

// --- The panel in a process of its own -----------------------------------------------------

std::wstring panel_host_path() { return windows_path(VEL_PANEL_HOST_EXE); }

RECT rect_of(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// The one panel window of a helper process once both of its shows were handled.
HWND host_panel(const ProgramRun& run) {
  if (!run.wait_for("[host] ready")) return nullptr;
  const std::vector<HWND> found = windows_of_class(panel::kPanelWindowClass, run.pi.dwProcessId);
  return found.size() == 1 ? found[0] : nullptr;
}

TEST(NativePanel, TwoShowsFromOtherThreadsStartOneCentredWindow) {
  ProgramRun run(panel_host_path());
  ASSERT_TRUE(run.started);
  HWND panel = host_panel(run);
  const std::string log = run.err_text();
  ASSERT_NE(panel, nullptr) << log;
  EXPECT_EQ(count_of(log, "[host] ready refreshes=2"), 1u) << "each show refreshes from the cloud\n" << log;

  DWORD pid = 0;
  const DWORD ui_thread = GetWindowThreadProcessId(panel, &pid);
  EXPECT_NE(ui_thread, run.pi.dwThreadId) << "the window lives on the panel's own thread";
  EXPECT_TRUE(IsWindowVisible(panel));
  EXPECT_FALSE(IsIconic(panel));
  // 1280 x 800 work area: ((1280 - 380) / 2, (800 - 680) / 2).
  const RECT r = rect_of(panel);
  EXPECT_EQ(r.left, 450);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right - r.left, 380);
  EXPECT_EQ(r.bottom - r.top, 680);
  EXPECT_TRUE(GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(GetWindowLongPtrW(panel, GWL_STYLE) & WS_CAPTION);
  wchar_t title[32] = {};
  GetWindowTextW(panel, title, 32);
  EXPECT_STREQ(title, L"Tessavine");

  const size_t created = log.find("[panel] 窗口已建 size=380x680 pos=(450,60) dpi=96\n");
  const size_t published = log.find("[panel] 原生主界面已创建（零 WebView2）\n");
  const size_t hooked = log.find("[panel] 磁吸跟随钩子已安装\n");
  ASSERT_NE(created, std::string::npos) << log;
  ASSERT_NE(published, std::string::npos) << log;
  ASSERT_NE(hooked, std::string::npos) << log;
  EXPECT_LT(created, published);
  EXPECT_LT(published, hooked);
  EXPECT_EQ(count_of(log, "[panel] 窗口已建"), 1u) << "one window, one thread\n" << log;
  EXPECT_EQ(count_of(log, "[panel] 已显示 rect=(450,60,830,740) 尺寸=380x680 dpi=96\n"), 2u) << log;
}

TEST(NativePanel, TheProgramShowsItsPanelAfterALogInAndHidesItAtTheLogOut) {
  forget_saved_session();
  ProgramRun run(EnvOverrides{{L"VELMARINTH_PANEL", L"native"}, {L"VELMARINTH_API", L"http://127.0.0.1:9/api"}});
  ASSERT_TRUE(run.started);
  const auto url = run.page_url("login");
  ASSERT_TRUE(url) << run.err_text();
  const PageAddress page = page_address(*url);
  EXPECT_TRUE(windows_of_class(panel::kPanelWindowClass, run.pi.dwProcessId).empty()) << "made on first need";

  ASSERT_TRUE(invoke_page(page, page.secret,
                          {{"cmd", "login_success"}, {"args", {{"token", "t0ken"}, {"user", "{}"}}}}));
  ASSERT_TRUE(run.wait_for("[panel] 已显示 rect=(450,60,830,740) 尺寸=380x680 dpi=96\n")) << run.err_text();
  const std::vector<HWND> panels = windows_of_class(panel::kPanelWindowClass, run.pi.dwProcessId);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_TRUE(IsWindowVisible(panels[0]));

  ASSERT_TRUE(invoke_page(page, page.secret, {{"cmd", "logout"}}));
  EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(panels[0]); }, 10s)) << run.err_text();
  EXPECT_TRUE(IsWindow(panels[0]));
  forget_saved_session();
}

// Sets the prefix-wide DPI for the processes started after it, and puts 96 back however the
// test ends. Every process of the prefix sees the setting, so no two such tests run together.
struct PrefixDpi {
  explicit PrefixDpi(DWORD dpi) { ok = set(dpi); }
  ~PrefixDpi() { set(96); }
  static bool set(DWORD dpi) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi,
                           sizeof(dpi)) == ERROR_SUCCESS;
  }
  bool ok = false;
};

TEST(NativePanel, AtAHigherSystemDpiTheWindowIsScaled) {
  struct Case {
    DWORD dpi;
    int width, height;
  };
  const Case cases[] = {{144, 570, 1020}, {120, 475, 850}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    PrefixDpi setting(c.dpi);
    ASSERT_TRUE(setting.ok);
    ProgramRun run(panel_host_path());
    HWND panel = host_panel(run);
    const std::string log = run.err_text();
    ASSERT_NE(panel, nullptr) << log;
    const RECT r = rect_of(panel);
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.bottom - r.top, c.height);
    const std::string dpi = std::to_string(c.dpi);
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_NE(log.find("[panel] 窗口已建 size=" + size + " pos=(" + std::to_string((1280 - c.width) / 2) + "," +
                       std::to_string((800 - c.height) / 2) + ") dpi=" + dpi + "\n"),
              std::string::npos)
        << log;
    // The window's own DPI matches the system's: no rebuild, the size stays.
    EXPECT_EQ(count_of(log, "尺寸=" + size + " dpi=" + dpi + "\n"), 2u) << log;
  }
}

// --- The panel of this process -------------------------------------------------------------

std::atomic<int> g_refreshes{0};
std::atomic<UINT> g_window_dpi{96};
UINT injected_dpi(HWND) { return g_window_dpi.load(); }

// The panel of this process, shown: one per process, as in the program. Returns once the show
// was handled.
HWND shown_panel() {
  static const bool routines_set = [] {
    panel::PanelRoutines r;
    r.refresh_from_cloud = [] {
      ++g_refreshes;
      return false;  // no session: the footer offers the log-in link
    };
    panel::set_panel_routines(r);
    return true;
  }();
  (void)routines_set;
  const int before = g_refreshes.load();
  panel::show_native_panel(false);
  EXPECT_TRUE(wait_until([&] { return g_refreshes.load() > before; })) << "the show was not handled";
  return panel::PANEL_HWND.load();
}

bool shown_style(HWND h) { return (GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE) != 0; }

// Lays the multi-line edit over a field with text typed into it, as a press on the field does.
void type_into_edit(const char* field, const wchar_t* typed) {
  const bool laid = on_panel([&] {
    panel::PanelState* state = panel::PANEL_STATE.get();
    panel::PanelWindowParts* parts = panel::panel_window_parts();
    if (!state || !parts) return false;
    state->focused_field = field;
    state->focused_multiline = true;
    SetWindowTextW(parts->edit_multi, typed);
    ShowWindow(parts->edit_multi, SW_SHOW);
    return true;
  });
  ASSERT_TRUE(laid);
}

TEST(NativePanel, HideAndCloseRequestsHideAndTheNextShowBringsItBack) {
  struct Case {
    const char* name;
    UINT msg;
    WPARAM wp;
  };
  const Case cases[] = {
      {"the panel's hide", panel::WM_PANEL_HIDE, 0},
      {"a close request", WM_CLOSE, 0},
      {"the system menu's close (Alt+F4)", WM_SYSCOMMAND, SC_CLOSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND panel = shown_panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(IsWindowVisible(panel));
    type_into_edit("dlg_content", L"第一行\r\n第二行");

    PostMessageW(panel, c.msg, c.wp, 0);
    ASSERT_TRUE(wait_until([&] { return !panel::PANEL_VISIBLE.load(); }));
    EXPECT_FALSE(IsWindowVisible(panel));
    EXPECT_TRUE(IsWindow(panel)) << "never destroyed";
    EXPECT_EQ(panel::PANEL_HWND.load(), panel);
    struct Kept {
      std::string content;
      bool focused, multi_shown, single_shown;
    };
    const Kept kept = on_panel([] {
      const panel::PanelState* state = panel::PANEL_STATE.get();
      const panel::PanelWindowParts* parts = panel::panel_window_parts();
      return Kept{state->form.at("dlg_content"), state->focused_field.has_value(), shown_style(parts->edit_multi),
                  shown_style(parts->edit_single)};
    });
    EXPECT_EQ(kept.content, "第一行\n第二行") << "the typed text is kept";
    EXPECT_FALSE(kept.focused);
    EXPECT_FALSE(kept.multi_shown);
    EXPECT_FALSE(kept.single_shown);

    EXPECT_EQ(shown_panel(), panel);
    EXPECT_TRUE(IsWindowVisible(panel)) << "the same window comes back";
    EXPECT_TRUE(panel::PANEL_VISIBLE.load());
  }
}

TEST(NativePanel, AShowRestoresAMinimisedPanel) {
  HWND panel = shown_panel();
  ASSERT_NE(panel, nullptr);
  const RECT before = rect_of(panel);
  ShowWindow(panel, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(panel));

  EXPECT_EQ(shown_panel(), panel);
  EXPECT_FALSE(IsIconic(panel));
  EXPECT_TRUE(IsWindowVisible(panel));
  const RECT after = rect_of(panel);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, 380);
}

// Reads the window's DPI from the test while alive; back to 96 and the real reading after.
struct InjectedDpi {
  UINT (*real)(HWND) = panel::PANEL_WINDOW_DPI.exchange(injected_dpi);
  ~InjectedDpi() {
    g_window_dpi = 96;
    shown_panel();
    panel::PANEL_WINDOW_DPI.store(real);
  }
};

LOGFONTW font_of(HFONT font) {
  LOGFONTW lf{};
  GetObjectW(font, sizeof(lf), &lf);
  return lf;
}

HFONT font_of_edit(HWND edit) { return reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)); }

// What the panel's thread holds of its DPI: the state's reading, the back buffer's size, the fonts
// and the fonts its two edits were given.
struct DpiView {
  double dpi = 0;
  panel::PanelSize back_size;
  std::vector<HFONT> fonts;
  HFONT single_font = nullptr, multi_font = nullptr;
};
DpiView dpi_view() {
  return on_panel([] {
    DpiView v;
    const panel::PanelWindowParts* parts = panel::panel_window_parts();
    v.dpi = panel::PANEL_STATE.get()->dpi;
    v.back_size = panel::PANEL_STATE.get()->back_size;
    for (int i = 0; i < panel::kPanelFontCount; ++i) v.fonts.push_back(parts->fonts.at(i));
    v.single_font = font_of_edit(parts->edit_single);
    v.multi_font = font_of_edit(parts->edit_multi);
    return v;
  });
}

TEST(NativePanel, ADpiChangeRebuildsTheFontsAndTheSize) {
  HWND panel = shown_panel();
  ASSERT_NE(panel, nullptr);
  InjectedDpi inject;
  SetWindowPos(panel, nullptr, 200, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const HFONT old_font = dpi_view().single_font;
  ASSERT_EQ(old_font, dpi_view().fonts.at(panel::kFontEdit));

  g_window_dpi = 97;
  shown_panel();
  EXPECT_EQ(rect_of(panel).right - rect_of(panel).left, 380) << "a change of 1 changes nothing";
  EXPECT_EQ(dpi_view().single_font, old_font);
  EXPECT_EQ(dpi_view().dpi, 96);

  StderrCapture err;
  g_window_dpi = 120;
  shown_panel();
  const RECT r = rect_of(panel);
  EXPECT_EQ(r.left, 200) << "resized without moving";
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right - r.left, 475);
  EXPECT_EQ(r.bottom - r.top, 850);
  EXPECT_NE(err.text().find("[panel] 已显示 rect=(200,50,675,900) 尺寸=475x850 dpi=120\n"), std::string::npos)
      << err.text();
  const DpiView at_120 = dpi_view();
  EXPECT_EQ(at_120.dpi, 120);

  const HFONT new_font = at_120.fonts.at(panel::kFontEdit);
  EXPECT_NE(new_font, old_font);
  EXPECT_EQ(at_120.single_font, new_font);
  EXPECT_EQ(at_120.multi_font, new_font);
  EXPECT_EQ(GetObjectType(old_font), 0u) << "the old set is deleted";
  const int heights[] = {-14, -16, -16, -17, -17, -19, -21};
  for (int i = 0; i < panel::kPanelFontCount; ++i) {
    const LOGFONTW lf = font_of(at_120.fonts.at(static_cast<size_t>(i)));
    EXPECT_EQ(lf.lfHeight, heights[i]) << "font " << i;
    EXPECT_EQ(lf.lfWeight, panel::kPanelFonts[static_cast<size_t>(i)].weight) << "font " << i;
    EXPECT_STREQ(lf.lfFaceName, L"Microsoft YaHei UI");
    EXPECT_EQ(lf.lfQuality, CLEARTYPE_QUALITY);
  }

  // The next paint builds the back buffer for the new size and validates the window.
  UpdateWindow(panel);
  EXPECT_EQ(dpi_view().back_size, (panel::PanelSize{475, 850}));
  EXPECT_FALSE(GetUpdateRect(panel, nullptr, FALSE));
}

// --- The primitives on a memory context ------------------------------------------------------

// A 32-bit top-down picture selected into a memory context, with its pixels readable.
struct Surface {
  static constexpr int kWidth = 200, kHeight = 60;
  HDC dc = CreateCompatibleDC(nullptr);
  uint32_t* bits = nullptr;
  HBITMAP dib = nullptr;
  HGDIOBJ previous = nullptr;

  Surface() {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = kWidth;
    bmi.bmiHeader.biHeight = -kHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* raw = nullptr;
    dib = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &raw, nullptr, 0);
    bits = static_cast<uint32_t*>(raw);
    previous = SelectObject(dc, dib);
  }
  ~Surface() {
    SelectObject(dc, previous);
    DeleteObject(dib);
    DeleteDC(dc);
  }
  void clear(panel::Colour c) {
    GdiFlush();
    for (int i = 0; i < kWidth * kHeight; ++i) bits[i] = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  }
  panel::Colour at(int x, int y) {
    GdiFlush();
    const uint32_t v = bits[y * kWidth + x];
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  }
  // Columns holding any pixel other than white: right - left + 1, 0 for none.
  int ink_width() {
    int left = kWidth, right = -1;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (at(x, y) != panel::palette::kWhite) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return right < left ? 0 : right - left + 1;
  }
};

TEST(PanelGdi, OutlinesLieOnTheirEdgesAndFillsStopBeforeRightAndBottom) {
  const panel::Colour kBefore = panel::rgb(0xFF0000), kInk = panel::rgb(0x000000);
  Surface s;
  struct Probe {
    int x, y;
    bool inked;
  };
  s.clear(kBefore);
  panel::outline_round_rect(s.dc, {10, 10, 110, 40}, 12, kInk);
  const Probe outline[] = {
      {10, 25, true}, {110, 25, true}, {60, 10, true}, {60, 40, true},     // the four edges
      {9, 25, false}, {111, 25, false}, {60, 9, false}, {60, 41, false},   // just outside
      {11, 25, false}, {60, 25, false}, {109, 39, false},                  // inside keeps what it had
      {10, 10, false},                                                     // the rounded corner
  };
  for (const Probe& p : outline) {
    EXPECT_EQ(s.at(p.x, p.y), p.inked ? kInk : kBefore) << "outline at " << p.x << "," << p.y;
  }

  s.clear(kBefore);
  panel::fill_round_rect(s.dc, {10, 10, 110, 40}, 12, kInk);
  const Probe fill[] = {{10, 25, true}, {109, 25, true}, {60, 39, true}, {60, 25, true},
                        {110, 25, false}, {60, 40, false}, {9, 25, false}};
  for (const Probe& p : fill) {
    EXPECT_EQ(s.at(p.x, p.y), p.inked ? kInk : kBefore) << "fill at " << p.x << "," << p.y;
  }
}

TEST(PanelGdi, TextsAreDrawnAsWrittenAndMeasuredWhole) {
  Surface s;
  const panel::PanelFonts fonts = panel::create_panel_fonts(96);
  HFONT font = fonts.at(panel::kFontTitle);
  auto ink = [&](std::string_view text) {
    s.clear(panel::palette::kWhite);
    panel::draw_text(s.dc, text, {0, 0, Surface::kWidth, Surface::kHeight}, panel::palette::kText, font,
                     panel::text_format::kLeftMiddle);
    return s.ink_width();
  };
  const int one = ink("&");
  ASSERT_GT(one, 0) << "nothing drawn";
  EXPECT_GT(ink("&&"), one + one / 2) << "two ampersands, not one";
  EXPECT_GT(ink("A&B"), ink("AB")) << "the ampersand is drawn, not turned into an underline";
  EXPECT_EQ(ink(std::string_view("AB\0CD", 5)), ink("AB")) << "drawn up to an embedded NUL";

  EXPECT_GT(panel::text_width(s.dc, std::string_view("AB\0CD", 5), font), panel::text_width(s.dc, "AB", font))
      << "measured whole";
  EXPECT_GT(panel::text_width(s.dc, "话术", font), 0);
  EXPECT_EQ(panel::text_width(s.dc, "", font), 0);
}

// The lowest free slot of the process's GDI handle table, as the index of a fresh object: a
// step that leaves objects behind pushes it up.
unsigned gdi_slot() {
  HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
  const unsigned slot = LOWORD(reinterpret_cast<uintptr_t>(probe));
  DeleteObject(probe);
  return slot;
}

TEST(PanelGdi, DrawingLeavesNoObjectsBehindAndRestoresTheContext) {
  Surface s;
  const panel::PanelFonts fonts = panel::create_panel_fonts(120);
  panel::Canvas canvas;
  canvas.dpi = 120;
  canvas.hovered = panel::PanelAction::plain(panel::ActionKind::HidePanel);
  panel::fill_rect(canvas, {0, 0, 200, 60}, panel::palette::kWhite);
  panel::draw_input_frame(canvas, {10, 10, 110, 40}, true);
  panel::draw_button(canvas, {120, 10, 190, 40}, "×", panel::PanelAction::plain(panel::ActionKind::HidePanel),
                     panel::palette::kHeaderPurple, panel::palette::kWhite, panel::kFontBodyBold);
  for (int f = 0; f < panel::kPanelFontCount; ++f) {
    panel::draw_text(canvas, "话术 & more", {0, 0, 200, 60}, panel::palette::kText, f, panel::text_format::kWrapped);
  }
  const HGDIOBJ font_before = GetCurrentObject(s.dc, OBJ_FONT);
  const HGDIOBJ brush_before = GetCurrentObject(s.dc, OBJ_BRUSH);
  const HGDIOBJ pen_before = GetCurrentObject(s.dc, OBJ_PEN);
  const panel::TextMeasure measure = panel::gdi_text_measure(s.dc, fonts);

  const unsigned before = gdi_slot();
  for (int round = 0; round < 300; ++round) {
    panel::run_canvas(s.dc, canvas.ops, fonts);
    (void)measure("话术", round % panel::kPanelFontCount);
  }
  EXPECT_LE(gdi_slot(), before + 2) << "about 3,000 brushes and pens were made; each must be gone";

  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_FONT), font_before);
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_BRUSH), brush_before);
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_PEN), pen_before);
  for (int f = 0; f < panel::kPanelFontCount; ++f) {
    EXPECT_EQ(GetObjectType(fonts.at(f)), static_cast<DWORD>(OBJ_FONT)) << "drawing never deletes a font";
  }
}

// --- The paint pass on the real window -------------------------------------------------------

// Twelve replies under "all", logged in; the window at its own size. Set on the panel's thread
// between two of its messages, as the handlers would.
void list_state() {
  on_panel([] {
    panel::PanelState* s = panel::PANEL_STATE.get();
    s->model.templates.clear();
    for (int i = 0; i < 12; ++i) {
      s->model.templates.push_back({"srv_" + std::to_string(i), i, "话术 " + std::to_string(i), "您好\r\n请稍等", "", i == 2});
    }
    s->model.group_key = "all";
    library::refilter_templates(s->model);
    s->logged_in = true;
    s->manage_open = false;
    s->toast_text.reset();
  });
}

// A paint of the whole window now. On the panel's thread the paint runs inside this call.
void paint_now(HWND panel) {
  InvalidateRect(panel, nullptr, FALSE);
  UpdateWindow(panel);
}

// Paints on the panel's thread and returns the regions of that paint: no paint of the panel's
// own timers comes between.
panel::HitRegions painted_regions(HWND panel) {
  return on_panel([&] {
    paint_now(panel);
    return panel::HIT_REGIONS;
  });
}

// The back buffer after a paint on the panel's thread.
struct BufferView {
  uint32_t builds = 0;
  HDC dc = nullptr;
  panel::PanelSize back_size;
  LONG width = 0, height = 0;
};
BufferView painted_buffer(HWND panel) {
  return on_panel([&] {
    paint_now(panel);
    const panel::PanelWindowParts* parts = panel::panel_window_parts();
    BufferView v{parts->back.builds(), parts->back.dc(), panel::PANEL_STATE.get()->back_size};
    BITMAP bm{};
    GetObjectW(GetCurrentObject(parts->back.dc(), OBJ_BITMAP), sizeof(bm), &bm);
    v.width = bm.bmWidth;
    v.height = bm.bmHeight;
    return v;
  });
}

TEST(PanelPaint, TheBackBufferIsMadeAgainOnlyForANewSize) {
  HWND panel = shown_panel();
  ASSERT_NE(panel, nullptr);
  list_state();
  const BufferView first = painted_buffer(panel);
  painted_buffer(panel);
  const BufferView same = painted_buffer(panel);
  EXPECT_EQ(same.builds, first.builds) << "same size: the buffer is reused";
  EXPECT_EQ(same.dc, first.dc);

  SetWindowPos(panel, nullptr, 0, 0, 400, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  painted_buffer(panel);
  const BufferView bigger = painted_buffer(panel);
  EXPECT_EQ(bigger.builds, first.builds + 1) << "one rebuild for the new size";
  EXPECT_EQ(bigger.back_size, (panel::PanelSize{400, 700}));
  EXPECT_EQ(bigger.width, 400);
  EXPECT_EQ(bigger.height, 700);

  SetWindowPos(panel, nullptr, 0, 0, 380, 680, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(painted_buffer(panel).builds, first.builds + 2);
  EXPECT_FALSE(GetUpdateRect(panel, nullptr, FALSE)) << "the pass validates the window";
}

TEST(PanelPaint, ARealPaintRecordsWhatItDraws) {
  HWND panel = shown_panel();
  ASSERT_NE(panel, nullptr);
  list_state();
  const panel::HitRegions regions = painted_regions(panel);
  ASSERT_GE(regions.size(), 5u);
  const panel::ActionKind header[] = {panel::ActionKind::HidePanel, panel::ActionKind::MinimizePanel,
                                      panel::ActionKind::TogglePin, panel::ActionKind::ToggleSnap,
                                      panel::ActionKind::OpenManage};
  const int32_t lefts[] = {346, 316, 286, 256, 200};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(regions[i].action.kind, header[i]) << i;
    EXPECT_EQ(regions[i].rect.left, lefts[i]) << i;
    EXPECT_EQ(regions[i].rect.top, 10);
  }
  size_t rows = 0, search = 0, groups = 0, logins = 0;
  for (const panel::HitRegion& r : regions) {
    rows += r.action.kind == panel::ActionKind::SelectRow;
    search += r.action.kind == panel::ActionKind::EditField && r.action.text() == "search";
    groups += r.action.kind == panel::ActionKind::SelectGroup;
    logins += r.action.kind == panel::ActionKind::OpenLogin;
  }
  EXPECT_GE(rows, 7u) << "the rows in view";
  EXPECT_LE(rows, 12u);
  EXPECT_EQ(search, 1u);
  EXPECT_EQ(groups, 5u) << "all, the two built-in groups, AI, favourites";
  EXPECT_EQ(logins, 0u) << "logged in";

  // The window shows the buffer: the title bar's left edge and a white list.
  HDC screen = GetDC(panel);
  EXPECT_EQ(GetPixel(screen, 0, 20), RGB(0x66, 0x7E, 0xEA));
  ReleaseDC(panel, screen);

  on_panel([] { panel::PANEL_STATE.get()->manage_open = true; });
  const panel::HitRegions managed = painted_regions(panel);
  const std::optional<size_t> hit = panel::hit_test(managed, 100, 300);
  ASSERT_TRUE(hit);
  EXPECT_TRUE(panel::is_block(managed[*hit].action)) << "the management page holds the press";
  on_panel([&] {
    panel::PANEL_STATE.get()->manage_open = false;
    paint_now(panel);
  });
}

TEST(PanelPaint, PaintsLeaveNoObjectsBehind) {
  HWND panel = shown_panel();
  ASSERT_NE(panel, nullptr);
  list_state();
  on_panel([&] {
    panel::PANEL_STATE.get()->model.selected = 1;
    paint_now(panel);
  });
  panel::HOVER_REGION.store(6);  // a chip
  auto paint_rounds = [&](int rounds) {
    on_panel([&] {
      panel::PanelState& s = *panel::PANEL_STATE.get();
      for (int round = 0; round < rounds; ++round) {
        if (round % 10 == 0) s.toast_text = "✓ 已发送：话术 " + std::to_string(round);
        s.toast_since = std::chrono::steady_clock::now();
        s.model.list_scroll = round * 7;
        paint_now(panel);
      }
    });
  };
  paint_rounds(10);  // every path once first: the system keeps a few objects of its own
  // The system's own threads hold a dozen objects of their own now and then; a pass that kept
  // one object would add 300 here.
  const unsigned before = gdi_slot();
  const DWORD objects_before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  paint_rounds(300);
  EXPECT_LE(gdi_slot(), before + 20) << "a pass makes about 900 brushes and pens; each must be gone";
  EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), objects_before + 20);
  panel::HOVER_REGION.store(-1);
  on_panel([&] {
    panel::PanelState& s = *panel::PANEL_STATE.get();
    s.toast_text.reset();
    s.model.list_scroll = 0;
    paint_now(panel);
  });
}

// Replies longer than a row is wide, as the demo library has them: each preview is one line of
// its own ending in "…", never a second line cut through by the row's lower edge. The paint
// pass draws into a picture of the window's size here, away from the panel's window and thread.
TEST(PanelPaint, APreviewShowsWholeLinesOnly) {
  constexpr int kWidth = 380, kHeight = 680;
  const char* const replies[][2] = {
      {"退换货", "亲，支持七天无理由退换货，请在订单页面申请售后，我们会尽快为您处理。"},
      {"质量问题", "非常抱歉给您带来不便！麻烦您拍一下商品问题的照片发给我，我马上为您登记处理。"},
      {"查询物流", "亲，您的包裹已经发出，可以在订单详情里查看物流进度，请注意查收～"},
      {"下班提醒", "今天的咨询就到这里啦，明天早上 9 点继续为您服务，晚安～"},
      {"稍等一下", "好的，请稍等，我这边查一下马上回复您。"},
  };
  panel::PanelState s;
  int64_t id = 0;
  for (const auto& [title, content] : replies) {
    s.model.templates.push_back({"srv_" + std::to_string(id), id, title, content, "", false});
    ++id;
  }
  s.model.group_key = "all";
  library::refilter_templates(s.model);
  s.model.selected = 0;
  s.logged_in = true;

  const WindowDc screen{nullptr};
  const vel::UniqueDc dc(CreateCompatibleDC(screen.dc));
  const vel::UniqueGdi<HBITMAP> bitmap(CreateCompatibleBitmap(screen.dc, kWidth, kHeight));
  ASSERT_TRUE(dc && bitmap);
  const HGDIOBJ previous = SelectObject(dc.get(), bitmap.get());
  const panel::PanelFonts fonts = panel::create_panel_fonts(96);
  panel::Canvas canvas;
  canvas.measure = panel::gdi_text_measure(dc.get(), fonts);
  panel::layout_panel(s, {kWidth, kHeight}, canvas, std::chrono::steady_clock::now(), panel::PanelRoutines{});
  panel::run_canvas(dc.get(), canvas.ops, fonts);
  EXPECT_TRUE(save_dc_picture(dc.get(), 0, 0, kWidth, kHeight, artifact_path("panel-list-previews.png")));

  size_t rows = 0;
  for (const panel::HitRegion& r : canvas.regions) {
    if (r.action.kind != panel::ActionKind::SelectRow) continue;
    ++rows;
    // The preview's box inside the row, as the list draws it.
    const RECT box{r.rect.left + 10, r.rect.top + 26, r.rect.right - 10, r.rect.bottom - 2};
    const COLORREF ground = GetPixel(dc.get(), box.left, box.top);
    int inked_rows = 0;
    bool ink_at_bottom = false;
    for (int y = box.top; y < box.bottom; ++y) {
      bool inked = false;
      for (int x = box.left; x < box.right && !inked; ++x) inked = GetPixel(dc.get(), x, y) != ground;
      inked_rows += inked;
      if (inked && y >= box.bottom - 2) ink_at_bottom = true;
    }
    EXPECT_GT(inked_rows, 6) << "row " << rows << ": the preview is drawn";
    EXPECT_FALSE(ink_at_bottom) << "row " << rows << ": a line runs into the box's lower edge";
  }
  EXPECT_EQ(rows, std::size(replies));
  SelectObject(dc.get(), previous);
}

// Answers the first question box of this process with `button` once it shows; its caption
// and buttons are noted.
TEST(PanelBoxes, AQuestionIsAnsweredYesOrNo) {
  ASSERT_NE(shown_panel(), nullptr);  // the first show puts the system's box in place
  struct Case {
    int button;
    bool yes;
  };
  for (const Case c : {Case{IDYES, true}, Case{IDNO, false}}) {
    SCOPED_TRACE(c.button);
    bool answer = !c.yes;
    {
      testing_support::BoxAnswerer answerer(c.button);
      answer = panel::confirm_box("确定清空全部话术吗？");
      answerer.join();
      EXPECT_TRUE(answerer.found) << "no box showed";
      EXPECT_EQ(answerer.caption, L"Tessavine");
      EXPECT_FALSE(answerer.has_cancel) << "Yes or No only";
    }
    EXPECT_EQ(answer, c.yes);
  }
}

}  // namespace
