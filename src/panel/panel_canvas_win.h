// How the panel draws: the seven fonts and the GDI primitives that carry out a canvas's
// operations on a device context. Each step creates, selects, restores and deletes its own
// brush and pen; fonts are only selected, and the previous one put back.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/handle_win.h"
#include "panel/panel_canvas.h"

namespace panel {

struct PanelFonts {
  std::array<vel::UniqueGdi<HFONT>, kPanelFontCount> fonts;
  // Null for an index outside 0 to 6.
  HFONT at(int index) const;
};
// The seven fonts for `dpi`, in index order; a font that cannot be made stays null.
PanelFonts create_panel_fonts(double dpi);

COLORREF colour_ref(Colour c);

void draw_text(HDC dc, std::string_view text, PanelRect rect, Colour colour, HFONT font, uint32_t format);
// 0 when the text cannot be measured.
int32_t text_width(HDC dc, std::string_view text, HFONT font);
void fill_rect(HDC dc, PanelRect rect, Colour colour);
void fill_round_rect(HDC dc, PanelRect rect, int32_t corner, Colour colour);
void outline_round_rect(HDC dc, PanelRect rect, int32_t corner, Colour colour);
// Limits drawing to the rect; none lifts the limit.
void set_clip(HDC dc, const std::optional<PanelRect>& rect);

// Carries out the operations in order; the context is left without a clip limit.
void run_canvas(HDC dc, const std::vector<DrawOp>& ops, const PanelFonts& fonts);
// A measurer over `dc` and `fonts`, valid while both are.
TextMeasure gdi_text_measure(HDC dc, const PanelFonts& fonts);

}  // namespace panel
