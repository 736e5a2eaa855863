// The management page as drawing operations and regions.
#include "panel/panel_manage_page.h"

#include <algorithm>

#include "common/text.h"
#include "panel/panel_title_bar.h"
#include "panel/panel_widgets.h"

namespace panel {

namespace {

// Draws the management page as one tall column shifted up by the scroll offset, and records a
// region for everything that can be pressed. draw_manage_page hands a running y through the
// groups, the tiles and the account block, and the y that comes back at the end gives the
// content's height. Only then are the scroll limit and the thumb known, so they follow the
// content. Content carries the canvas together with the visible rectangle, and the scrolling parts
// must record through it, or items hidden under the title band could still be pressed.
constexpr Colour kBand = rgb(0xF7F7FB);
constexpr Colour kHover = rgb(0xF2F3FB);
constexpr Colour kTile = rgb(0xF9F9F9);
constexpr Colour kLogoutFill = rgb(0xF6E7E7);

// Put before a sub-account's number in DeleteManagedItem, because the same action also carries
// plain category ids and the receiver has only the text to tell them apart.
constexpr std::string_view kMemberMark = "acc:";

struct Tile {
  std::string_view title;
  std::string_view subtitle;
  ActionKind kind;
};
// The position decides the place: even entries go left, odd ones right, two to a line.
// draw_manage_page reserves exactly two lines, so a fifth tile would run into the account block.
constexpr Tile kTiles[] = {
    {"📊 导出话术", "CSV · Excel 可打开", ActionKind::ExportScripts},
    {"⬆ 导入话术", "支持 CSV / JSON", ActionKind::ImportScripts},
    {"✎ 新建话术", "手动添加", ActionKind::NewScript},
    {"🗑 清空数据", "谨慎操作", ActionKind::ClearScripts},
};

// The title band's title and back button, at the page's top.
void draw_title_and_back(Canvas& c, int32_t width, int32_t top) {
  draw_text(c, "🔧 管理", {px(c, 12), top, px(c, 160), top + px(c, 36)}, palette::kText, kFontTitle,
            text_format::kLeftMiddle);
  // The button records its own region, unclipped, since the band does not scroll.
  draw_button(c, {width - px(c, 84), top + px(c, 5), width - px(c, 10), top + px(c, 31)}, "↩ 返回",
              PanelAction::plain(ActionKind::CloseManage), palette::kAccent, palette::kWhite, kFontBody);
}

// The scrolling content: what it draws and records is held inside `visible`.
struct Content {
  // Only a reference, so a Content must not outlive the canvas it was made with.
  Canvas& c;
  PanelRect visible;

  void region(PanelAction action, PanelRect rect) { record_region_inside(c, std::move(action), rect, visible); }
  // A button drawn by the shared primitive, its region then cut to what shows.
  void button(PanelRect rect, std::string_view label, PanelAction action, Colour fill, Colour text) {
    draw_button(c, rect, label, std::move(action), fill, text, kFontBody);
    // This relies on draw_button having appended its region last. The region is moved out before
    // pop_back destroys it, then recorded again cut to `visible`.
    HitRegion recorded = std::move(c.regions.back());
    c.regions.pop_back();
    region(std::move(recorded.action), recorded.rect);
  }
};

// Counts over all replies, whatever the list's filter shows. The whole library is walked once for
// each category row drawn, on every paint.
size_t scripts_in(const PanelModel& m, std::string_view category) {
  return static_cast<size_t>(std::count_if(m.templates.begin(), m.templates.end(),
                                           [&](const ReplyTemplate& t) { return t.subCat == category; }));
}

// The groups and their categories from `y`; returns the y below the last group.
int32_t draw_groups(Content& k, const PanelState& state, int32_t width, int32_t y) {
  Canvas& c = k.c;
  const int32_t m = px(c, 12);
  for (const NavGroup& g : state.model.groups) {
    draw_text(c, g.name + " " + g.icon, {m, y, width - m, y + px(c, 26)}, palette::kText, kFontTitle,
              text_format::kLeftMiddle);
    // Shares the line of the group's name, right-aligned, so y moves on only after both.
    draw_text(c, g.type == "private" ? "私人（子账号不可见）" : "共享（团队可见）",
              {m, y, width - m - px(c, 8), y + px(c, 26)}, palette::kFaint, kFontSmall, text_format::kRightMiddle);
    y += px(c, 28);
    for (const SubCategory& cat : state.model.sub_cats) {
      // Categories appear under their parent in library order; one whose parent is no listed group
      // is not drawn at all.
      if (cat.parentId != g.id) continue;
      const PanelRect row{m + px(c, 10), y, width - m, y + px(c, 26)};
      // One action serves both the hover test and the region, so the highlight and the press
      // agree. It is moved away below and must not be used after that.
      PanelAction open = PanelAction::text(ActionKind::ShowCategory, cat.id);
      fill_round_rect(c, row, 6, c.is_hovered(open) ? kHover : palette::kWhite);
      draw_text(c, cat.name + "  (" + std::to_string(scripts_in(state.model, cat.id)) + " 条)",
                {row.left + px(c, 8), y, row.right - px(c, 30), y + px(c, 26)}, palette::kText, kFontBody,
                text_format::kLeftEllipsis);
      const PanelRect mark{row.right - px(c, 26), y + px(c, 3), row.right - px(c, 4), y + px(c, 26) - px(c, 3)};
      draw_text(c, "✕", mark, palette::kError, kFontSmall, text_format::kCentred);
      k.region(std::move(open), row);
      // Recorded after the row that surrounds it, so a press on the mark deletes the category
      // instead of opening it.
      k.region(PanelAction::text(ActionKind::DeleteManagedItem, cat.id), mark);
      y += px(c, 28);
    }
    const PanelRect add{m + px(c, 10), y, m + px(c, 120), y + px(c, 26)};
    draw_text(c, "＋ 新增二级分类", add, palette::kAccent, kFontBody, text_format::kLeftMiddle);
    k.region(PanelAction::text(ActionKind::NewCategoryInGroup, g.id), add);
    y += px(c, 34);
  }
  return y;
}

// The four tiles from `top`.
void draw_tiles(Content& k, int32_t width, int32_t top) {
  Canvas& c = k.c;
  const int32_t m = px(c, 12);
  // Two margins and the gap of 8 come off before halving. At a scale of 1 and a width of 300 a
  // tile is (300 - 8 - 24) / 2 = 134 wide, and the right one runs from 154 to 288, a margin short
  // of the edge.
  const int32_t tw = (width - px(c, 8) - 2 * m) / 2;
  for (size_t n = 0; n < std::size(kTiles); ++n) {
    const Tile& t = kTiles[n];
    const int32_t left = m + static_cast<int32_t>(n % 2) * (tw + px(c, 8));
    const int32_t tile_top = top + static_cast<int32_t>(n / 2) * px(c, 52);
    const PanelRect r{left, tile_top, left + tw, tile_top + px(c, 46)};
    PanelAction action = PanelAction::plain(t.kind);
    fill_round_rect(c, r, 8, c.is_hovered(action) ? kHover : kTile);
    outline_round_rect(c, r, 8, palette::kLine);
    draw_text(c, t.title, {r.left + px(c, 8), r.top + px(c, 4), r.right - px(c, 6), r.top + px(c, 26)}, palette::kText,
              kFontBodyBold, text_format::kLeftMiddle);
    draw_text(c, t.subtitle, {r.left + px(c, 8), r.top + px(c, 24), r.right - px(c, 6), r.bottom - px(c, 2)},
              palette::kFaint, kFontSmall, text_format::kLeftMiddle);
    k.region(std::move(action), r);
  }
}

// The account block from `y`; returns the content's end.
int32_t draw_account(Content& k, const PanelState& state, int32_t width, int32_t y) {
  Canvas& c = k.c;
  const int32_t m = px(c, 12);
  // Without an account there is nothing but the login button. The returned end includes 8 px below
  // it, which count as content when the page scrolls.
  if (!state.account) {
    draw_text(c, "未登录", {m, y, width - m, y + px(c, 26)}, palette::kSecondary, kFontBody, text_format::kLeftMiddle);
    k.button({m, y + px(c, 30), m + px(c, 120), y + px(c, 30) + px(c, 32)}, "登录 / 注册",
             PanelAction::plain(ActionKind::OpenLogin), palette::kAccent, palette::kWhite);
    return y + px(c, 30) + px(c, 40);
  }
  draw_labelled_row(c, m, width, kFontBody, y, "手机号", masked_phone(state.account->phone));
  y += px(c, 4);
  draw_text(c, "子账号", {m, y, width - m, y + px(c, 22)}, palette::kText, kFontBodyBold, text_format::kLeftMiddle);
  y += px(c, 24);
  for (const SubAccount& member : state.sub_accounts) {
    // Any status other than "active" counts as disabled, an empty or unknown one included.
    const bool disabled = member.status != "active";
    const std::string line = "工号 " + member.account_code + "  " + (member.name.empty() ? "员工" : member.name) +
                             "  " + (disabled ? "（已停用）" : "");
    draw_text(c, line, {m, y, width - m - px(c, 30), y + px(c, 26)}, disabled ? palette::kSecondary : palette::kText,
              kFontBody, text_format::kLeftEllipsis);
    const PanelRect mark{width - m - px(c, 26), y + px(c, 3), width - m - px(c, 4), y + px(c, 26) - px(c, 3)};
    draw_text(c, "✕", mark, palette::kError, kFontSmall, text_format::kCentred);
    k.region(PanelAction::text(ActionKind::DeleteManagedItem, std::string(kMemberMark) + std::to_string(member.id)),
             mark);
    y += px(c, 28);
  }
  if (state.sub_accounts.empty()) {
    draw_text(c, "还没有子账号", {m, y, width - m, y + px(c, 22)}, palette::kFaint, kFontSmall, text_format::kLeftMiddle);
    y += px(c, 24);
  }
  // Only an administrator gets this button; for others y stays put and the logout button moves up
  // into its place.
  if (state.account->admin) {
    k.button({m, y, m + px(c, 120), y + px(c, 30)}, "＋ 新建子账号", PanelAction::plain(ActionKind::AddSubAccount),
             palette::kAccent, palette::kWhite);
    y += px(c, 38);
  }
  k.button({m, y, m + px(c, 120), y + px(c, 30)}, "退出登录", PanelAction::plain(ActionKind::Logout), kLogoutFill,
           palette::kError);
  return y + px(c, 38);
}

}  // namespace

std::string masked_phone(std::string_view phone) {
  // Where each character begins.
  std::vector<size_t> starts;
  for (size_t pos = 0; pos < phone.size();) {
    const size_t at = pos;
    starts.push_back(at);
    // A failed decode, or one that did not advance, steps on by a single byte, so the loop ends on
    // any input.
    if (!vel::next_code_point(phone, pos) || pos <= at) pos = at + 1;
  }
  if (starts.size() <= 10) return std::string(phone);
  // More than 10 characters guarantee that entries 3 and 7 exist. "12345678901" becomes
  // "123****8901": exactly the fourth to seventh characters are hidden, and a longer number keeps
  // a longer tail.
  return std::string(phone.substr(0, starts[3])) + "****" + std::string(phone.substr(starts[7]));
}

// Content shorter than the view gives 0, not a negative offset.
int32_t manage_max_scroll(int32_t content, int32_t view) { return std::max(content - view, 0); }

std::optional<ThumbSpan> manage_thumb(int32_t content, int32_t view, int32_t offset, int32_t view_top,
                                      int32_t min_height) {
  // Past this point content exceeds view, so the largest offset is at least 1 and can be divided
  // by.
  if (content <= view) return std::nullopt;
  const int64_t ch = content < 2 ? 1 : content;
  const int32_t height =
      std::max(static_cast<int32_t>(static_cast<int64_t>(view) * view / ch), min_height);
  const int32_t max = manage_max_scroll(content, view);
  // The thumb travels over the view less its own height. For content 1000, view 400, offset 300
  // and a view top of 90 the height is 160 and the top 90 + 240 * 300 / 600 = 210; at offset 600
  // it ends on the view's lower edge, 490.
  const int32_t top = view_top + static_cast<int32_t>(static_cast<int64_t>(view - height) * offset / max);
  return ThumbSpan{top, height};
}

void draw_manage_page(Canvas& c, PanelState& state, PanelSize client) {
  const int32_t w = client.width;
  const int32_t h = client.height;
  const int32_t j = px(c, kTitleBarPx);
  const int32_t m = px(c, 12);
  // The content is placed with the offset as stored, because its limit depends on a height known
  // only after drawing.
  const int32_t o = state.manage_scroll;

  fill_rect(c, {0, j, w, h}, palette::kWhite);
  fill_rect(c, {0, j, w, j + px(c, 36)}, kBand);
  draw_title_and_back(c, w, j);

  // Content scrolled up goes under the band, never over it or the title bar.
  Content k{c, {0, j + px(c, 40), w, h}};
  clip_to(c, k.visible);
  // The offset is part of y0 and so of every y after it, including the end. The difference end -
  // y0 is therefore the same height at any scroll position.
  const int32_t y0 = j + px(c, 44) - o;
  int32_t y = y0;
  draw_text(c, "一级导航", {m, y, w - m, y + px(c, 22)}, palette::kSecondary, kFontSmall, text_format::kLeftMiddle);
  y += px(c, 26);
  y = draw_groups(k, state, w, y);

  draw_text(c, "数据", {m, y + px(c, 6), w - m, y + px(c, 6) + px(c, 22)}, palette::kSecondary, kFontSmall,
            text_format::kLeftMiddle);
  const int32_t tiles_top = y + px(c, 6) + px(c, 26);
  draw_tiles(k, w, tiles_top);

  // Must match the two lines of 52 px that draw_tiles fills, as it returns no y of its own.
  y = tiles_top + 2 * px(c, 52) + px(c, 6);
  draw_text(c, "👤 账号", {m, y, w - m, y + px(c, 22)}, palette::kSecondary, kFontSmall, text_format::kLeftMiddle);
  y += px(c, 26);
  const int32_t end = draw_account(k, state, w, y);
  // The band drawn below lies above the clipped area and would not show with the clip still set.
  clear_clip(c);

  // The limit shows from the next paint; the thumb and the band follow it at once.
  const int32_t content = end - y0;
  // Measured from where unscrolled content begins, 44 px under the title bar, not from the clip's
  // edge at 40.
  const int32_t view = h - (j + px(c, 44));
  const int32_t max = manage_max_scroll(content, view);
  if (state.manage_scroll > max) state.manage_scroll = max;
  const int32_t offset = state.manage_scroll;
  if (const auto thumb = manage_thumb(content, view, offset, j + px(c, 44), px(c, 24))) {
    fill_round_rect(c, {w - px(c, 6), thumb->top, w - px(c, 3), thumb->top + thumb->height}, 2,
                    palette::kScrollIndicator);
  }
  // Once scrolled, the band grows from 36 to 40 px and closes the white strip above the content's
  // cut edge. The fill covers the title and button drawn earlier, so both are drawn again.
  if (offset > 0) {
    fill_rect(c, {0, j, w, j + px(c, 40)}, kBand);
    draw_title_and_back(c, w, j);
  }
}

}  // namespace panel
