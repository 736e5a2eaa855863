// The dialog as drawing operations and regions.
#include "panel/panel_dialog_box.h"

#include "panel/panel_widgets.h"

namespace panel {

namespace {

// Turns the open dialog into canvas operations and press regions. draw_dialog covers the client
// area with a backdrop and a blocking region, centres a white box as high as dialog_box_height
// says, then walks a running y down the fields of that dialog kind. Selects show what
// dialog_select_text finds in the form, and the two buttons hang from the box's bottom edge. The
// heights and the field steps are separate numbers, so a field added to a dialog needs its box
// height raised as well.
constexpr double kOneLinePx = 28;

void draw_label(Canvas& c, std::string_view text, int32_t left, int32_t right, int32_t& y) {
  draw_text(c, text, {left, y, right, y + px(c, 16)}, palette::kSecondary, kFontSmall, text_format::kLeftMiddle);
  y += px(c, 18);
}

// Takes y by value, unlike draw_label, so a caller that draws anything below the select must move
// y itself.
void draw_select(Canvas& c, const PanelState& s, std::string_view field, int32_t left, int32_t right, int32_t y) {
  draw_select_field(c, {left, y, right, y + px(c, kOneLinePx)}, field, dialog_select_text(s, field), kFontBody);
}

// A filled button with its text centred and its region; no hover look.
void button(Canvas& c, PanelRect r, std::string_view text, Colour fill, Colour ink, int font, ActionKind kind) {
  fill_round_rect(c, r, 6, fill);
  draw_text(c, text, r, ink, font, text_format::kCentred);
  // The region is the same rect as the fill, so the button takes presses exactly where it is seen.
  record_region(c, PanelAction::plain(kind), r);
}

// Only the script editor tells editing from creating, by whether the dialog carries an id. The
// returned views point at literals, so they stay valid after the dialog closes.
std::string_view title_of(const PanelDialog& d) {
  switch (d.kind) {
    case DialogKind::ScriptEditor: return d.id ? "编辑话术" : "新建话术";
    case DialogKind::CategoryEditor: return "新建二级分类";
    case DialogKind::NewSubAccount: return "新建子账号";
    case DialogKind::None: break;
  }
  return {};
}

}  // namespace

double dialog_box_height(DialogKind kind) {
  switch (kind) {
    case DialogKind::ScriptEditor: return 320;
    case DialogKind::CategoryEditor: return 200;
    case DialogKind::NewSubAccount: return 300;
    case DialogKind::None: break;
  }
  return 0;
}

std::string dialog_select_text(const PanelState& s, std::string_view field) {
  const bool categories = field == "dlg_sub";
  const auto it = s.form.find(field);
  // A missing field and an empty one read alike, so an opening may set the field to an empty
  // string to show the placeholder.
  if (it == s.form.end() || it->second.empty()) return categories ? "请选择二级分类" : "请选择一级导航";
  const std::string& id = it->second;
  if (categories) {
    for (const SubCategory& cat : s.model.sub_cats)
      if (cat.id == id) return cat.name;
  } else {
    for (const NavGroup& g : s.model.groups)
      if (g.id == id) return g.name;
  }
  // Reached when no record has the id, for instance after the category was removed while the
  // dialog was open.
  return id;
}

void draw_dialog(Canvas& c, const PanelState& s, PanelSize client) {
  if (s.dialog.kind == DialogKind::None) return;
  const int32_t w = client.width, h = client.height;
  // Modal: what lies beneath, the title bar's buttons and the rows' links included, takes no press.
  fill_rect(c, {0, 0, w, h}, palette::kBackdrop);
  record_region(c, PanelAction::plain(ActionKind::Block), {0, 0, w, h});

  const int32_t box_h = px(c, dialog_box_height(s.dialog.kind));
  const int32_t left = px(c, 20), right = w - px(c, 20);
  // With a client height of 600 and a box of 320 device pixels, top is 140 and bottom 460. The
  // width is not fixed: it follows the window, less 20 logical pixels at each side.
  const int32_t top = (h - box_h) / 2, bottom = top + box_h;
  fill_round_rect(c, {left, top, right, bottom}, 10, palette::kWhite);
  outline_round_rect(c, {left, top, right, bottom}, 10, palette::kLine);
  const int32_t margin = px(c, 14);
  const int32_t cl = left + margin, cr = right - margin;
  draw_text(c, title_of(s.dialog), {cl, top + px(c, 8), cr, top + px(c, 34)}, palette::kText, kFontTitle,
            text_format::kLeftMiddle);

  int32_t y = top + px(c, 44);
  const int32_t line = px(c, kOneLinePx);
  switch (s.dialog.kind) {
    case DialogKind::ScriptEditor:
      draw_text_field(c, s, left, right, margin, y, "话术标题", "dlg_title", false, line);
      draw_text_field(c, s, left, right, margin, y, "话术内容", "dlg_content", true, px(c, 96));
      draw_label(c, "归属分类", cl, cr, y);
      draw_select(c, s, "dlg_sub", cl, cr, y);
      break;
    case DialogKind::CategoryEditor:
      draw_label(c, "所属一级导航", cl, cr, y);
      draw_select(c, s, "dlg_parent", cl, cr, y);
      // The select is 28 high and did not move y, so 36 steps past it and leaves a gap of 8.
      y += px(c, 36);
      draw_text_field(c, s, left, right, margin, y, "分类名称", "dlg_name", false, line);
      break;
    case DialogKind::NewSubAccount:
      draw_text(c, "一行一个子账号；工号由系统按顺序分配（1002、1003…）。", {cl, y, cr, y + px(c, 32)}, palette::kFaint,
                kFontSmall, text_format::kWrapped);
      y += px(c, 34);
      draw_text_field(c, s, left, right, margin, y, "昵称（可留空）", "sa_name0", false, line);
      draw_text_field(c, s, left, right, margin, y, "密码（至少 6 位）", "sa_pwd0", false, line);
      break;
    case DialogKind::None:
      break;
  }

  // Placed from the bottom, not from y: the buttons are 32 high and start 44 up, which leaves 12
  // below them. In a box of 200 the fields therefore have the space from 44 to 156.
  const int32_t bt = bottom - px(c, 44);
  button(c, {cr - px(c, 150), bt, cr - px(c, 78), bt + px(c, 32)}, "取消", palette::kSecondaryButton, palette::kText,
         kFontBody, ActionKind::CancelDialog);
  button(c, {cr - px(c, 70), bt, cr, bt + px(c, 32)}, s.dialog.kind == DialogKind::NewSubAccount ? "创建" : "保存",
         palette::kAccent, palette::kWhite, kFontBodyBold, ActionKind::SubmitDialog);
}

}  // namespace panel
