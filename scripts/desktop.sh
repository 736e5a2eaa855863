# A desktop for Wine programs: an X display of the project's own (Xvfb when needed) and one
# primed, persistent wineserver for the project's prefix. Sourced after env.sh.

vel_start_xvfb() {
  local n="$VEL_DISPLAY_NUM" ready
  ready=$(mktemp)
  # Another run on the machine may claim the same free number at the same moment: the display
  # is ours once our Xvfb writes its number (-displayfd); one that finds the number taken ends,
  # and the next number is tried.
  for _ in $(seq 20); do
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    : > "$ready"
    # -noreset: the root window keeps its properties when the last client goes.
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset -displayfd 3 3>"$ready" >/dev/null 2>&1 &
    VEL_XVFB_PID=$!
    for _ in $(seq 100); do
      [ -s "$ready" ] || ! kill -0 "$VEL_XVFB_PID" 2>/dev/null && break
      sleep 0.1
    done
    [ -s "$ready" ] && break
    kill "$VEL_XVFB_PID" 2>/dev/null; wait "$VEL_XVFB_PID" 2>/dev/null
    VEL_XVFB_PID=
    n=$((n + 1))
  done
  rm -f "$ready"
  if [ -z "$VEL_XVFB_PID" ]; then
    echo "desktop: Xvfb did not start (last tried :$n)" >&2
    return 1
  fi
  export DISPLAY=":$n"
  # A desktop has its X resources loaded; without them Wine's X11 driver looks for a resource
  # file again at every window move.
  if ! xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(cat "$VEL_ROOT/scripts/x-resources")"; then
    echo "desktop: Xvfb on :$n took no resources" >&2
    return 1
  fi
}

vel_start_wineserver() {
  # One server for the whole run; a throw-away client primes it so that the first real
  # client does not hand its pipes to Wine's service processes.
  "$VEL_WINESERVER" -k >/dev/null 2>&1 || true
  "$VEL_WINESERVER" -f -p >/dev/null 2>&1 &
  VEL_WINESERVER_PID=$!
  "$VEL_WINE64" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

vel_stop_desktop() {
  "$VEL_WINESERVER" -k >/dev/null 2>&1 || true
  [ -n "${VEL_WINESERVER_PID:-}" ] && wait "$VEL_WINESERVER_PID" 2>/dev/null
  if [ -n "${VEL_XVFB_PID:-}" ]; then kill "$VEL_XVFB_PID" 2>/dev/null; wait "$VEL_XVFB_PID" 2>/dev/null; fi
  VEL_XVFB_PID=
  return 0
}
