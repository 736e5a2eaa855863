# Sourced by the suites and benchmarks that need the local cloud stand-in (after scripts/env.sh).
# vel_start_cloud DIR: starts it on a free port with a fresh database in DIR, in test mode, and
# waits up to 10 s for its address; sets VEL_CLOUD_PID and VEL_CLOUD_BASE ("http://127.0.0.1:PORT/api").
# Returns 1 when it did not start; its standard error is then in DIR/cloud.err.
vel_start_cloud() {
  local dir=$1
  python3 "$VEL_ROOT/tools/cloud/server.py" --port 0 --db "$dir/cloud.db" --test-mode \
    > "$dir/cloud.out" 2> "$dir/cloud.err" &
  VEL_CLOUD_PID=$!
  VEL_CLOUD_BASE=
  for _ in $(seq 100); do
    VEL_CLOUD_BASE=$(sed -n '1s/^cloud: listening on //p' "$dir/cloud.out")
    [ -n "$VEL_CLOUD_BASE" ] && return 0
    sleep 0.1
  done
  return 1
}

# Ends the stand-in vel_start_cloud started, if any.
vel_stop_cloud() {
  [ -n "${VEL_CLOUD_PID:-}" ] && kill "$VEL_CLOUD_PID" 2>/dev/null && wait "$VEL_CLOUD_PID" 2>/dev/null
  VEL_CLOUD_PID=
}
