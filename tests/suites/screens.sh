#!/usr/bin/env bash
# Screenshots of the floating ball, of the tray menu on the test desktop and of the native
# panel's scenes (list, management page, AI toolbox, dialogs, option list) at 96 and 144 DPI
# (its back buffer, since at 144 it is taller than the screen), kept in build/artifacts/ and
# checked against the pictures they should show.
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
wait_ready() {  # wait_ready <output> [tenths of a second, 100 unless given]
  for _ in $(seq "${2:-100}"); do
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
menu_bands() {  # bands of rows with ink inside a menu's frame: item texts and separators [picture]
  convert "${1:-$art/tray-menu.png}" -shave 3x3 -colorspace gray -threshold 80% -scale '1x!' -depth 16 txt:- |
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

# The native panel's scenes, at 96 and at 144 DPI (the prefix's LogPixels, put back afterwards).
panel_scene="$VEL_BUILD/win/tests/wine/panel_scene.exe"
near() {  # near <png> <colour> <fuzz> [crop]: how many pixels lie within fuzz of that colour
  local img="$1"
  if [ -n "${4:-}" ]; then convert "$1" -crop "$4" +repage "$work/crop.png"; img="$work/crop.png"; fi
  convert "$img" -fuzz "$3" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}
log_pixels() { "$VEL_WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f > /dev/null 2>&1; }
declare -A menu_h
for dpi in 96 144; do
  log_pixels "$dpi"
  # One more try when a run stalls: under load a scene run has now and then stopped short.
  for attempt in 1 2; do
    timeout 40 "$VEL_WINE64" "$panel_scene" "Z:$art" 3 > "$work/panel-$dpi.out" 2>&1 &
    scene_pid=$!
    wait_ready "$work/panel-$dpi.out" 300 && break
    kill "$scene_pid" 2> /dev/null; wait "$scene_pid" 2> /dev/null
    [ "$attempt" = 1 ] && echo "panel scenes at $dpi: a second run"
  done
  if ! grep -q '^ready' "$work/panel-$dpi.out"; then
    check "panel scenes at $dpi ready" false
    cat "$work/panel-$dpi.out"
    wait "$scene_pid"
    continue
  fi
  read -r x y w h <<<"$rect"
  want=$([ "$dpi" = 96 ] && echo 380x680 || echo 570x1020)
  check "panel at $dpi is $want" test "${w}x${h}" = "$want"
  if [ "$dpi" = 96 ]; then
    # The window shows the buffer: a screenshot of it against the last scene's picture.
    sleep 0.5
    import -window root "$work/panel-screen.png"
    convert "$work/panel-screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$art/panel-screen-96.png"
    diff_pixels=$(compare -metric AE -fuzz 3% "$art/panel-screen-96.png" "$art/panel-pin-snap-off-96.png" null: 2>&1)
    check "panel window shows its buffer ($diff_pixels pixels differ)" test "${diff_pixels%%.*}" -le 50
  fi
  wait "$scene_pid"
  s=$([ "$dpi" = 96 ] && echo 1 || echo 1.5)
  px() { awk -v v="$1" -v s="$s" 'BEGIN { printf "%d", v * s + 0.5 }'; }
  for scene in all group favourites selected-hovered empty manage-logged-out manage-owner manage-end toast pin-snap-off; do
    pic="$art/panel-$scene-$dpi.png"
    check "panel $scene at $dpi: $want picture" test "$(identify -format '%wx%h' "$pic" 2>/dev/null)" = "$want"
    check "panel $scene at $dpi: the bar starts #667EEA" test "$(near "$pic" '#667EEA' 1% "1x$(px 40)+0+0")" -ge "$(px 38)"
  done
  # Pin and dock lit (white buttons) until the last scene turns them off (purple).
  pin="$(px 8)x$(px 8)+$(px 290)+$(px 12)"
  check "panel at $dpi: 固 lit" test "$(near "$art/panel-all-$dpi.png" '#FFFFFF' 1% "$pin")" -ge "$(px 40)"
  check "panel at $dpi: 固 off" test "$(near "$art/panel-pin-snap-off-$dpi.png" '#764BA2' 6% "$pin")" -ge "$(px 40)"
  check "panel at $dpi: a selected and a hovered row" test "$(near "$art/panel-selected-hovered-$dpi.png" '#F6F7FF' 0.3%)" -ge 2000 -a \
    "$(near "$art/panel-selected-hovered-$dpi.png" '#F7F8FA' 0.3%)" -ge 2000
  check "panel at $dpi: the toast's pill" test "$(near "$art/panel-toast-$dpi.png" '#33333B' 2%)" -ge 2000
  check "panel at $dpi: no rows in the empty state" test "$(near "$art/panel-empty-$dpi.png" '#E9EAEF' 1% "$(px 360)x$(px 290)+$(px 10)+$(px 330)")" -le 10
  # The management page: its title band below the header, the accent log-in button while logged
  # out, an owner's log-out button (below the view until the page is scrolled to its end), and at
  # the end the scroll thumb and the band.
  band="$(px 300)x$(px 30)+$(px 0)+$(px 47)"
  check "panel at $dpi: the page's title band" test "$(near "$art/panel-manage-logged-out-$dpi.png" '#F7F7FB' 0.3% "$band")" -ge "$(px 5000)"
  check "panel at $dpi: 登录 / 注册 while logged out" test "$(near "$art/panel-manage-logged-out-$dpi.png" '#667EEA' 1% "$(px 120)x$(px 32)+$(px 12)+$(px 522)")" -ge "$(px 2500)"
  check "panel at $dpi: an owner's 退出登录 below the view at the top" test "$(near "$art/panel-manage-owner-$dpi.png" '#F6E7E7' 1%)" -le 5
  check "panel at $dpi: an owner's 退出登录 at the end" test "$(near "$art/panel-manage-end-$dpi.png" '#F6E7E7' 1%)" -ge "$(px 2000)"
  check "panel at $dpi: no thumb at the top of a page that fits" test "$(near "$art/panel-manage-logged-out-$dpi.png" '#D0D0D0' 1% "$(px 4)x$(px 590)+$(px 374)+$(px 90)")" -le 5
  check "panel at $dpi: the thumb at the end" test "$(near "$art/panel-manage-end-$dpi.png" '#D0D0D0' 1% "$(px 4)x$(px 590)+$(px 374)+$(px 90)")" -ge "$(px 100)"
  check "panel at $dpi: the band at the end" test "$(near "$art/panel-manage-end-$dpi.png" '#F7F7FB' 0.3% "$(px 300)x$(px 38)+$(px 0)+$(px 47)")" -ge "$(px 7000)"
  # The AI toolbox: each tool's chip lit, the pale run button while busy, the cards, the message.
  for scene in ai-smart ai-polish ai-moments ai-busy ai-results ai-error dialog-script dialog-category dialog-member options-over-dialog; do
    check "panel $scene at $dpi: $want picture" test "$(identify -format '%wx%h' "$art/panel-$scene-$dpi.png" 2>/dev/null)" = "$want"
  done
  chip=0
  for scene in ai-smart ai-polish ai-moments; do
    check "panel at $dpi: $scene's tool chip lit" test "$(near "$art/panel-$scene-$dpi.png" '#667EEA' 1% "$(px 100)x$(px 20)+$(px $((15 + 121 * chip)))+$(px 92)")" -ge "$(px 1200)"
    chip=$((chip + 1))
  done
  check "panel at $dpi: the busy run button" test "$(near "$art/panel-ai-busy-$dpi.png" '#B9BFEC' 1% "$(px 360)x$(px 34)+$(px 10)+$(px 302)")" -ge "$(px 8000)"
  check "panel at $dpi: three result cards" test "$(near "$art/panel-ai-results-$dpi.png" '#FAFAFE' 0.3%)" -ge "$(px 30000)"
  check "panel at $dpi: the error message" test "$(near "$art/panel-ai-error-$dpi.png" '#E04F4F' 8%)" -ge 40
  check "panel at $dpi: no cards with the error" test "$(near "$art/panel-ai-error-$dpi.png" '#FAFAFE' 0.3%)" -le 5
  # The dialogs cover the title bar with their backdrop; the list opens over the dialog.
  for scene in dialog-script dialog-category dialog-member options-over-dialog; do
    check "panel at $dpi: $scene over the backdrop" test "$(near "$art/panel-$scene-$dpi.png" '#EEEEF2' 0.3%)" -ge "$(px 40000)" -a \
      "$(near "$art/panel-$scene-$dpi.png" '#667EEA' 1% "1x$(px 40)+0+0")" -le 2
  done
  check "panel at $dpi: the hovered option row" test "$(near "$art/panel-options-over-dialog-$dpi.png" '#F2F3FB' 0.3%)" -ge "$(px 3000)"
  # A row's context menu as the screen shows it: nine entries and three separators.
  menu_pic="$art/panel-menu-$dpi.png"
  bands=$(menu_bands "$menu_pic")
  check "panel at $dpi: a row's menu shows twelve lines ($bands)" test "$bands" -eq 12
  menu_h[$dpi]=$(identify -format '%h' "$menu_pic" 2>/dev/null || echo 0)
done
check "panel menu: taller at 144 than at 96 (${menu_h[144]:-0} against ${menu_h[96]:-0})" \
  test "$(( ${menu_h[144]:-0} * 10 ))" -ge "$(( ${menu_h[96]:-0} * 13 ))"
log_pixels 96

echo "screens: $passed passed, $failed failed"
