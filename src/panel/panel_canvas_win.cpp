// The panel's fonts and the GDI primitives.
#include "panel/panel_canvas_win.h"

#include <string>

#include "common/text.h"

namespace panel {

namespace {

// Selects an object for one step and puts the previous one back when the step ends.
class Selected {
 public:
  // With a null object nothing is selected and `previous_` stays null, so the destructor does
  // nothing and the step runs with whatever the context already holds.
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
  // A copy would put the previous object back a second time.
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  ~Selected() {
    if (previous_) SelectObject(dc_, previous_);
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

std::wstring utf16(std::string_view text) {
  const std::u16string units = vel::utf8_to_utf16(text);
  // wchar_t is 16 bits on Windows, so the units carry over one for one and surrogate pairs stay
  // intact.
  return std::wstring(units.begin(), units.end());
}

void round_rect(HDC dc, PanelRect r, int32_t right, int32_t bottom, int32_t corner, HBRUSH brush, Colour pen_colour) {
  // The pen is declared before its selection so that it is destroyed after it: GDI does not delete
  // a pen that is still selected into a context. The brush is only borrowed, and the caller must
  // keep it alive through the call.
  vel::UniqueGdi<HPEN> pen(CreatePen(PS_SOLID, 1, colour_ref(pen_colour)));
  Selected use_pen(dc, pen.get());
  Selected use_brush(dc, brush);
  RoundRect(dc, r.left, r.top, right, bottom, corner, corner);
}

}  // namespace

HFONT PanelFonts::at(int index) const {
  // Null makes Selected leave the context's current font in place, so an index out of range still
  // draws and measures text.
  if (index < 0 || index >= kPanelFontCount) return nullptr;
  return fonts[static_cast<size_t>(index)].get();
}

PanelFonts create_panel_fonts(double dpi) {
  PanelFonts set;
  for (int i = 0; i < kPanelFontCount; ++i) {
    // The height is computed from `dpi`, so a set fits that DPI only and another one needs a new
    // set. A font that cannot be created leaves a null entry.
    set.fonts[static_cast<size_t>(i)].reset(CreateFontW(
        panel_font_height(i, dpi), 0, 0, 0, kPanelFonts[static_cast<size_t>(i)].weight, FALSE, FALSE, FALSE,
        DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0, kPanelFontFace));
  }
  return set;
}

COLORREF colour_ref(Colour c) { return RGB(c.r, c.g, c.b); }

void draw_text(HDC dc, std::string_view text, PanelRect rect, Colour colour, HFONT font, uint32_t format) {
  Selected use_font(dc, font);
  // Keeps what is already painted behind the letters instead of filling their cells with the
  // background colour.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour_ref(colour));
  const std::wstring units = utf16(text);
  RECT r{rect.left, rect.top, rect.right, rect.bottom};
  // The length of -1 makes the call stop at the first NUL. DT_NOPREFIX shows an ampersand as
  // written rather than underlining the character after it.
  DrawTextW(dc, units.c_str(), -1, &r, format | DT_NOPREFIX);
}

int32_t text_width(HDC dc, std::string_view text, HFONT font) {
  Selected use_font(dc, font);
  const std::wstring units = utf16(text);
  SIZE extent{};
  // The length is passed explicitly, so measuring goes past an embedded NUL, unlike drawing. A
  // failed call counts as width 0.
  if (!GetTextExtentPoint32W(dc, units.data(), static_cast<int>(units.size()), &extent)) return 0;
  return extent.cx;
}

void fill_rect(HDC dc, PanelRect rect, Colour colour) {
  vel::UniqueGdi<HBRUSH> brush(CreateSolidBrush(colour_ref(colour)));
  if (!brush) return;
  RECT r{rect.left, rect.top, rect.right, rect.bottom};
  FillRect(dc, &r, brush.get());
}

void fill_round_rect(HDC dc, PanelRect rect, int32_t corner, Colour colour) {
  vel::UniqueGdi<HBRUSH> brush(CreateSolidBrush(colour_ref(colour)));
  // The pen takes the fill's colour, so no separate border shows.
  round_rect(dc, rect, rect.right, rect.bottom, corner, brush.get(), colour);
}

void outline_round_rect(HDC dc, PanelRect rect, int32_t corner, Colour colour) {
  // One past the edges: RoundRect leaves out the right and bottom edges of its box.
  round_rect(dc, rect, rect.right + 1, rect.bottom + 1, corner, static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH)),
             colour);
}

void set_clip(HDC dc, const std::optional<PanelRect>& rect) {
  if (!rect) {
    // A null region removes the clipping altogether.
    SelectClipRgn(dc, nullptr);
    return;
  }
  // The context keeps its own copy of the region.
  vel::UniqueGdi<HRGN> region(CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom));
  // Without the check, a region that could not be created would be passed as null and lift the
  // current limit instead of setting one.
  if (region) SelectClipRgn(dc, region.get());
}

void run_canvas(HDC dc, const std::vector<DrawOp>& ops, const PanelFonts& fonts) {
  // Run strictly in list order: overlaps and clips depend on it.
  for (const DrawOp& op : ops) {
    if (const auto* f = std::get_if<FillOp>(&op)) {
      fill_rect(dc, f->rect, f->colour);
    } else if (const auto* rf = std::get_if<RoundFillOp>(&op)) {
      fill_round_rect(dc, rf->rect, rf->corner, rf->colour);
    } else if (const auto* o = std::get_if<OutlineOp>(&op)) {
      outline_round_rect(dc, o->rect, o->corner, o->colour);
    } else if (const auto* t = std::get_if<TextOp>(&op)) {
      draw_text(dc, t->text, t->rect, t->colour, fonts.at(t->font), t->format);
    } else if (const auto* clip = std::get_if<ClipOp>(&op)) {
      set_clip(dc, clip->rect);
    }
  }
  // A limit left at the end of the list does not outlive it.
  SelectClipRgn(dc, nullptr);
}

TextMeasure gdi_text_measure(HDC dc, const PanelFonts& fonts) {
  // The context is held by handle and the fonts by reference, so both must outlive the returned
  // function and any Canvas that keeps it.
  return [dc, &fonts](std::string_view text, int font) { return text_width(dc, text, fonts.at(font)); };
}

}  // namespace panel
