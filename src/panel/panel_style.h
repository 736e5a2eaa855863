// How the panel looks, as numbers: its own rectangle and colour, the DPI scaling of logical
// pixels, the palette, the seven fonts, the text formats and the hover lightening of buttons.
#pragma once
#include <array>
#include <cstdint>

namespace panel {

// A rectangle in client pixels; a point is inside when left <= x < right and top <= y < bottom.
struct PanelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PanelRect&) const = default;
};
struct PanelSize {
  int32_t width = 0, height = 0;
  bool operator==(const PanelSize&) const = default;
};
struct PanelPoint {
  int32_t x = 0, y = 0;
  bool operator==(const PanelPoint&) const = default;
};

// A colour as #RRGGBB.
struct Colour {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};
constexpr Colour rgb(uint32_t hex) {
  return {static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8), static_cast<uint8_t>(hex)};
}

// Device pixels for `px` logical pixels at `dpi`: px * dpi / 96 rounded half away from zero,
// saturated to 32 bits; NaN gives 0. Each constant is scaled on its own before sums are formed.
int32_t scale_px(double px, double dpi);

// The window's device size at `dpi`.
PanelSize panel_window_size(double dpi);

// The palette.
namespace palette {
inline constexpr Colour kWhite = rgb(0xFFFFFF);         // background, boxes, text on fills
inline constexpr Colour kText = rgb(0x1F2229);          // main text
inline constexpr Colour kSecondary = rgb(0x8B8F98);     // labels, inactive tab, secondary links
inline constexpr Colour kFaint = rgb(0xADB2BD);         // placeholders, badges, footer count
inline constexpr Colour kAccent = rgb(0x667EEA);        // focus, selection, primary buttons
inline constexpr Colour kHeaderPurple = rgb(0x764BA2);  // title-bar gradient end and buttons
inline constexpr Colour kLine = rgb(0xE9EAEF);          // borders and rules
inline constexpr Colour kChip = rgb(0xF4F5F7);          // unselected chips, choice buttons
inline constexpr Colour kChipHover = rgb(0xECECF8);
inline constexpr Colour kChipBadgeSelected = rgb(0xDCE1FF);
inline constexpr Colour kRowSelected = rgb(0xF6F7FF);
inline constexpr Colour kRowHover = rgb(0xF7F8FA);
inline constexpr Colour kOptionHover = rgb(0xF2F3FB);
inline constexpr Colour kAiCard = rgb(0xFAFAFE);
inline constexpr Colour kAiRunBusy = rgb(0xB9BFEC);
inline constexpr Colour kError = rgb(0xE04F4F);
inline constexpr Colour kBackdrop = rgb(0xEEEEF2);      // behind a dialog
inline constexpr Colour kSecondaryButton = rgb(0xF2F2F2);
inline constexpr Colour kToast = rgb(0x33333B);
inline constexpr Colour kScrollIndicator = rgb(0xD0D0D0);
}  // namespace palette

// The seven panel fonts, by index; all of one face.
inline constexpr wchar_t kPanelFontFace[] = L"Microsoft YaHei UI";
inline constexpr int kPanelFontCount = 7;
struct FontSpec {
  double size_px;
  int weight;  // 400 normal, 700 bold
};
inline constexpr std::array<FontSpec, kPanelFontCount> kPanelFonts = {{
    {11.5, 400},  // 0 small text: labels, badges, footer
    {12.5, 400},  // 1 body text
    {12.5, 700},  // 2 title-bar buttons, dialog primary buttons
    {13.5, 400},  // 3 inactive tab, search box, the inline edits
    {13.5, 700},  // 4 active tab, reply titles, dialog titles
    {15.0, 700},  // 5 the window title
    {17.0, 700},  // 6 the empty-list icon
}};
inline constexpr int kFontSmall = 0, kFontBody = 1, kFontBodyBold = 2, kFontEdit = 3, kFontTitle = 4,
                     kFontWindowTitle = 5, kFontIcon = 6;
// The character-height request for font `index` at `dpi` (negative: the em height).
int32_t panel_font_height(int index, double dpi);

// Text formats (the platform's text-drawing flags); drawing always adds "no prefix", so an
// ampersand is drawn as itself.
namespace text_format {
inline constexpr uint32_t kLeftMiddle = 36;      // one line, left, centred vertically
inline constexpr uint32_t kCentred = 37;         // one line, centred both ways
inline constexpr uint32_t kRightMiddle = 38;     // one line, right, centred vertically
inline constexpr uint32_t kLeftEllipsis = 32804; // one line, left, ellipsis when too long
inline constexpr uint32_t kCentredTop = 33;      // one line, centred horizontally, at the top
inline constexpr uint32_t kWrapped = 16;         // wrapped at word breaks from the top left
}  // namespace text_format

// A hovered button's fill: each channel c becomes min(255, c + 63 - c / 4).
Colour lighten(Colour c);

}  // namespace panel
