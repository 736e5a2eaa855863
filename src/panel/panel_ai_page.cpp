// The AI toolbox page as drawing operations and regions.
#include "panel/panel_ai_page.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "common/text.h"
#include "library/ai_tools.h"
#include "panel/inline_edit.h"
#include "panel/panel_title_bar.h"
#include "panel/panel_widgets.h"

namespace panel {

namespace {

// What the page shows of each tool, in the library's tool order.
struct ToolLook {
  std::string_view chip;
  std::string_view input_label;
  std::string_view run;
};
// The position is shared: look_of returns it, the page compares it with `ai_tool`, and PickAiTool
// carries it. Reordering the entries means changing look_of and the library's order with them.
constexpr std::array<ToolLook, 3> kTools = {{
    {"🤖 智能回复", "对方发的消息", "✨ 生成回复"},
    {"✨ 回复润色", "你想说的话（大白话就行）", "✨ 帮我润色"},
    {"📷 朋友圈", "主题 / 想发什么", "📷 生成文案"},
}};
// PickAiCount carries the position in this list, not the number shown, and `ai_count_choice` is
// compared with that same position.
constexpr std::array<std::string_view, 3> kCounts = {"5 条", "3 条", "1 条"};
constexpr std::string_view kPlaceholder = "点这里开始输入…";
constexpr std::string_view kBusy = "生成中…";

// The last return also serves a value outside the three names, so the result is within kTools
// whatever comes in.
size_t look_of(library::AiTool tool) {
  switch (tool) {
    case library::AiTool::SmartReply: return 0;
    case library::AiTool::Polish: return 1;
    case library::AiTool::SocialPost: break;
  }
  return 2;
}

std::string_view form_text(const PanelState& s, std::string_view field) {
  const auto it = s.form.find(field);
  // The view points into the form's own string, so it must be used before that entry changes. An
  // absent field reads as empty, which brings up the placeholder.
  return it == s.form.end() ? std::string_view{} : std::string_view{it->second};
}

// A filled chip with its text centred and its region.
void chip(Canvas& c, PanelRect r, std::string_view text, bool lit, PanelAction action) {
  fill_round_rect(c, r, 6, lit ? palette::kAccent : palette::kChip);
  draw_text(c, text, r, lit ? palette::kWhite : palette::kText, kFontBody, text_format::kCentred);
  record_region(c, std::move(action), r);
}

// One card from `y`; returns its height.
int32_t draw_card(Canvas& c, const AiResultItem& item, size_t i, int32_t width, int32_t y, const PanelRect& area) {
  const int32_t pad = px(c, 10);
  // Code points are counted, not bytes: a Chinese character takes three bytes in UTF-8 and would
  // otherwise count three times. draw_ai_page advances by the returned height, so the cards'
  // positions depend on it too.
  const int32_t h = ai_card_height(vel::code_point_count(item.text), c.dpi);
  const PanelRect card{pad, y, width - pad, y + h};
  fill_round_rect(c, card, 8, palette::kAiCard);
  outline_round_rect(c, card, 8, palette::kLine);
  draw_text(c, item.label, {pad + px(c, 8), y + px(c, 4), pad + px(c, 90), y + px(c, 24)}, palette::kAccent,
            kFontSmall, text_format::kLeftMiddle);
  // The links are placed back from the right edge. At 96 DPI in a page 400 wide, this one spans
  // 290 to 334 and the copy link 338 to 382, inside a card that ends at 390.
  const PanelRect send{width - pad - px(c, 100), y + px(c, 4), width - pad - px(c, 56), y + px(c, 24)};
  draw_text(c, "发送", send, palette::kAccent, kFontSmall, text_format::kCentred);
  // The drawing relies on the clip the caller has set, but a clip does not limit regions, so each
  // link's region is cut to `area` separately.
  record_region_inside(c, PanelAction::at(ActionKind::SendAiResult, i), send, area);
  const PanelRect copy{width - pad - px(c, 52), y + px(c, 4), width - pad - px(c, 8), y + px(c, 24)};
  draw_text(c, "复制", copy, palette::kAccent, kFontSmall, text_format::kCentred);
  record_region_inside(c, PanelAction::at(ActionKind::CopyAiResult, i), copy, area);
  const PanelRect save{pad + px(c, 8), y + h - px(c, 24), pad + px(c, 84), y + h - px(c, 4)};
  draw_text(c, "存为话术", save, palette::kSecondary, kFontSmall, text_format::kLeftMiddle);
  record_region_inside(c, PanelAction::at(ActionKind::SaveAiResult, i), save, area);
  draw_text(c, item.text, {pad + px(c, 8), y + px(c, 26), width - pad - px(c, 8), y + h - px(c, 4)}, palette::kText,
            kFontBody, text_format::kWrapped);
  return h;
}

}  // namespace

int32_t ai_card_height(size_t chars, double dpi) {
  // The division rounds down and one is added, so 23 characters give one line, 24 give two, and
  // 168 or more give eight. Capping before the cast keeps a huge count from overflowing. At 96
  // DPI, 50 characters make 3 lines and a height of 42 + 48 = 90.
  const int32_t lines = static_cast<int32_t>(std::min<size_t>(chars / 24, 7)) + 1;
  return scale_px(30, dpi) + scale_px(12, dpi) + scale_px(16, dpi) * lines;
}

AiPageRows ai_page_rows(size_t tool, double dpi) {
  const auto s = [dpi](double v) { return scale_px(v, dpi); };
  AiPageRows r;
  // Each row builds on the one above, so a changed distance moves everything below it. At 96 DPI,
  // counted from the bottom of the tabs, the tools are at 8, the label at 44, the input from 64 to
  // 148, the options at 156 and the counts at 190.
  const int32_t tabs_bottom = s(kTitleBarPx) + s(34);
  r.tools = tabs_bottom + s(8);
  r.label = tabs_bottom + s(44);
  r.input = r.label + s(20);
  r.input_bottom = r.input + s(84);
  r.options = r.input_bottom + s(8);
  r.counts = r.options + s(34);
  // Only the smart reply needs the extra row: its button sits 222 below the tabs and its results
  // start at 264, against 190 and 232 for the other tools (at 96 DPI).
  r.run = library::ai_tool_of(tool) == library::AiTool::SmartReply ? r.counts + s(32) : r.counts;
  r.results = r.run + s(34) + s(8);
  return r;
}

void draw_ai_page(Canvas& c, PanelState& s, PanelSize client) {
  const int32_t w = client.width;
  const int32_t pad = px(c, 10);
  const int32_t inner = w - 2 * pad;
  draw_tab_bar(c, s, w, px(c, kTitleBarPx));
  const library::AiTool tool = library::ai_tool_of(s.ai_tool);
  const ToolLook& look = kTools[look_of(tool)];
  const AiPageRows rows = ai_page_rows(s.ai_tool, c.dpi);

  // Two gaps of 4 are taken off before dividing by three. For a width of 400 at 96 DPI each chip
  // is (380 - 8) / 3 = 124 wide, and they start at 10, 138 and 266, the last ending at the right
  // margin, 390.
  const int32_t chip_width = (inner - px(c, 8)) / 3;
  for (size_t i = 0; i < kTools.size(); ++i) {
    const int32_t left = pad + static_cast<int32_t>(i) * (chip_width + px(c, 4));
    chip(c, {left, rows.tools, left + chip_width, rows.tools + px(c, 28)}, kTools[i].chip, i == s.ai_tool,
         PanelAction::at(ActionKind::PickAiTool, i));
  }

  draw_text(c, look.input_label, {pad, rows.label, w - pad, rows.label + px(c, 18)}, palette::kSecondary, kFontSmall,
            text_format::kLeftMiddle);
  const std::string_view field = library::ai_text_field(tool);
  const PanelRect input{pad, rows.input, w - pad, rows.input_bottom};
  const bool focused = s.focused_field && *s.focused_field == field;
  draw_input_frame(c, input, focused);
  record_region(c, PanelAction::text(ActionKind::EditField, std::string(field)), input);
  // A focused field gets only its frame here; neither its value nor the placeholder is drawn. Its
  // region is recorded in both cases.
  if (!focused) {
    const std::string_view value = form_text(s, field);
    const PanelRect inside{pad + px(c, 8), rows.input + px(c, 4), w - pad - px(c, 6), rows.input_bottom};
    draw_text(c, value.empty() ? kPlaceholder : value, inside, value.empty() ? palette::kFaint : palette::kText,
              kFontBody, text_format::kWrapped);
  }

  const int32_t half = (inner - px(c, 8)) / 2;
  const auto options = library::ai_option_fields(tool);
  // There are two boxes and the loop below indexes them by option, so a tool may have at most two
  // option fields.
  const PanelRect boxes[] = {{pad, rows.options, pad + half, rows.options + px(c, 28)},
                             {pad + half + px(c, 8), rows.options, w - pad, rows.options + px(c, 28)}};
  for (size_t i = 0; i < options.size(); ++i) {
    draw_select_field(c, boxes[i], options[i].field, form_value(s.form, options[i].field, options[i].fallback),
                      kFontBody);
  }

  if (tool == library::AiTool::SmartReply) {
    for (size_t k = 0; k < kCounts.size(); ++k) {
      const int32_t left = pad + px(c, 56) * static_cast<int32_t>(k);
      chip(c, {left, rows.counts, left + px(c, 50), rows.counts + px(c, 26)}, kCounts[k], k == s.ai_count_choice,
           PanelAction::at(ActionKind::PickAiCount, k));
    }
  }

  const PanelRect run{pad, rows.run, w - pad, rows.run + px(c, 34)};
  fill_round_rect(c, run, 8, s.ai_busy ? palette::kAiRunBusy : palette::kAccent);
  draw_text(c, s.ai_busy ? kBusy : look.run, run, palette::kWhite, kFontTitle, text_format::kCentred);
  // Recorded while busy as well: the busy state changes only the look, and the press still arrives
  // as RunAiTool.
  record_region(c, PanelAction::plain(ActionKind::RunAiTool), run);

  // The results scroll under their own top edge and above the footer, nowhere else.
  const PanelRect area{0, rows.results, w, client.height - px(c, 40)};
  clip_to(c, area);
  // Scrolling moves the first item above the area's top. `total` adds up the same steps without
  // the scroll offset and so ends as the full height of the content.
  int32_t y = rows.results - s.ai_scroll;
  int64_t total = 0;
  if (!s.ai_message.empty()) {
    draw_text(c, s.ai_message, {pad, y, w - pad, y + px(c, 60)}, palette::kError, kFontBody, text_format::kWrapped);
    y += px(c, 62);
    total += px(c, 62);
  }
  for (size_t i = 0; i < s.ai_results.size(); ++i) {
    const int32_t h = draw_card(c, s.ai_results[i], i, w, y, area);
    y += h + px(c, 8);
    total += h + px(c, 8);
  }
  // Must come before the footer, which lies below the clipped area and would otherwise not show.
  clear_clip(c);

  // The same height as `area`, held to at least 1 for a window too low to show results. With a
  // client height of 600 and results from 300 at 96 DPI, 260 are visible; a total of 400 then
  // allows scrolling by 140.
  const int64_t visible = std::max<int64_t>(1, static_cast<int64_t>(client.height) - px(c, 40) - rows.results);
  const int64_t limit = std::max<int64_t>(0, total - visible);
  // The limit is known only after the cards have been measured by drawing them, so this paint used
  // the old offset and the lowered one serves the next. The cast cannot overflow, as the limit is
  // below the current int32 value here.
  if (s.ai_scroll > limit) s.ai_scroll = static_cast<int32_t>(limit);

  draw_footer(c, s, w, client.height);
}

}  // namespace panel
