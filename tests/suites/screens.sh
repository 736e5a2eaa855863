#!/usr/bin/env bash
# Screenshots of the floating ball and of the tray menu on the test desktop, kept in
# build/artifacts/ and checked against the pictures they should show.
# Needs the desktop of scripts/test (DISPLAY and a running wineserver).
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
art="$VEL_BUILD/artifacts"
mkdir -p "$art"
scene="$VEL_BUILD/win/tests/wine/vel_scene.exe"
program="$VEL_BUILD/win/src/velmarinth.exe"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {  # check <name> <command...>
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); echo "ok   $name"; else failed=$((failed + 1)); echo "FAIL $name"; fi
}
# Waits for "ready x y w h" from a scene and leaves the rectangle in $rect.
wait_ready() {
  for _ in $(seq 100); do
    rect=$(grep -m1 '^ready' "$1" 2>/dev/null | tr -d '\r' | cut -d' ' -f2-)
    [ -n "$rect" ] && return 0
    sleep 0.1
  done
  return 1
}
pixels_of() {  # pixels_of <png> <colour>: how many pixels are near that colour
  convert "$1" -fuzz 15% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}

# The ball: its picture, opaque to its corners, as the screen shows it.
timeout 60 "$VEL_WINE64" "$scene" ball 6 > "$work/ball.out" 2>&1 &
ball_pid=$!
if wait_ready "$work/ball.out"; then
  read -r x y w h <<<"$rect"
  sleep 0.5
  import -window root "$art/ball-screen.png"
  convert "$art/ball-screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$art/ball.png"
  convert "$VEL_ROOT/ui/ball-logo-02.png" -alpha off "$work/ball-expected.png"
  check "ball is 100x35" test "${w}x${h}" = "100x35"
  diff_pixels=$(compare -metric AE -fuzz 3% "$art/ball.png" "$work/ball-expected.png" null: 2>&1)
  check "ball shows its picture ($diff_pixels pixels differ)" test "${diff_pixels%%.*}" -le 10
else
  check "ball scene ready" false
  cat "$work/ball.out"
fi
wait "$ball_pid"

# The tray menu, on a virtual desktop with a taskbar that shows the tray icon.
desk=(explorer /desktop=velshots,1280x800)
timeout 60 "$VEL_WINE64" "${desk[@]}" "$program" > "$work/program.err" 2>&1 &
program_pid=$!
# The first program of a desktop owns its window: the scene joins only once the program is up.
for _ in $(seq 100); do grep -q '托盘/吸附就绪' "$work/program.err" && break; sleep 0.1; done
timeout 30 "$VEL_WINE64" "${desk[@]}" "$scene" menu > "$work/menu.out" 2>&1
menu_bands() {  # bands of rows with ink inside the menu's frame: three item texts and the separator
  convert "$art/tray-menu.png" -shave 3x3 -colorspace gray -threshold 80% -scale '1x!' -depth 16 txt:- |
    tail -n +2 | awk '{gsub(/[(),]/, " "); ink = ($3 < 65500); if (ink && !prev) n++; prev = ink} END {print n + 0}'
}
if wait_ready "$work/menu.out"; then
  read -r x y w h <<<"$rect"
  # The virtual desktop draws a moment after the menu exists: shoot until it shows.
  for _ in $(seq 20); do
    sleep 0.5
    import -window root "$art/tray-menu-screen.png"
    convert "$art/tray-menu-screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$art/tray-menu.png"
    convert "$art/tray-menu-screen.png" -crop 48x24+1232+776 +repage "$work/tray-corner.png"
    bands=$(menu_bands)
    green=$(pixels_of "$work/tray-corner.png" 'rgb(31,138,112)')
    [ "$bands" -eq 4 ] && [ "$green" -ge 40 ] && break
  done
  check "menu shows three items and a separator ($bands bands)" test "$bands" -eq 4
  check "tray icon in the taskbar ($green green pixels)" test "$green" -ge 40
  timeout 30 "$VEL_WINE64" "${desk[@]}" "$scene" quit > /dev/null 2>&1
else
  check "menu scene ready" false
  cat "$work/menu.out" "$work/program.err"
fi
if ! wait "$program_pid"; then
  check "program ended after 退出" false
else
  check "program ended after 退出" true
fi

echo "screens: $passed passed, $failed failed"
