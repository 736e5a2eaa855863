// white_brush: a solid 0xFFFFFF brush made on first use and held for the run.
#include "common/white_brush_win.h"

#include "common/handle_win.h"

namespace vel {

HBRUSH white_brush() {
  // A function-local static: made once even when several threads ask first at the same time.
  static const UniqueGdi<HBRUSH> brush(CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF)));
  return brush.get();
}

}  // namespace vel
