# Shared environment of the project's scripts: build folders, the project's own Wine prefix and X display.
# Sourced, never run.
VEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VEL_ROOT
export VEL_BUILD="${VEL_BUILD:-$VEL_ROOT/build}"
# The project's own prefix and display: other Wine users may share this machine.
export WINEPREFIX="${VELMARINTH_WINEPREFIX:-$VEL_BUILD/wineprefix}"
# The page tests' own prefix: they run beside the Wine tests (scripts/test).
export VEL_PAGES_WINEPREFIX="$WINEPREFIX-pages"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export VEL_WINE64="${VEL_WINE64:-$VEL_ROOT/scripts/wine64}"
export VEL_WINESERVER="${VEL_WINESERVER:-/usr/lib/wine/wineserver64}"
export VEL_DISPLAY_NUM="${VELMARINTH_DISPLAY_NUM:-87}"
