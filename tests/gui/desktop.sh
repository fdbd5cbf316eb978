# Sourced by the desktop tests: each runs the runtime on a real X server,
# Xvfb with the openbox window manager, and drives it with xdotool as a
# user would.
#   desktop_enter NAME "$0" "$@"   re-runs the test inside a fresh X server
#                                  (exit 77, skipped, only where Xvfb cannot
#                                  start); sets $out to OUTDIR/NAME, emptied
#   desktop_start                  starts openbox and waits until it has
#                                  claimed the screen
#   run_bg ARGS...                 starts the runtime in $out (its pid in
#                                  $pid, output in run.out and run.err)
#   wait_gone [TENTHS]             waits for the runtime to end (default 10 s)
#   close_window WIN               closes a window as its title bar's close
#                                  button would (openbox's Alt+F4)
#   fail MESSAGE                   reports, shows the runtime's errors, exits 1
# The runtime runs with fresh configuration and data folders in $out.

desktop_enter() {
  local name=$1 self=$2; shift 2
  exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  out=$(mkdir -p "$2" && cd "$2" && pwd)/$name
  here=$(cd "$(dirname "$self")" && pwd)
  if [ -z "${DESKTOP_INSIDE:-}" ]; then
    if ! command -v xvfb-run >/dev/null || ! command -v Xvfb >/dev/null; then
      echo "SKIP: Xvfb is not installed (scripts/install-deps installs it)"; exit 77
    fi
    if ! xvfb-run -a -s "-screen 0 1024x768x24" true >/dev/null 2>&1; then
      echo "SKIP: Xvfb cannot start on this machine"; exit 77
    fi
    for tool in openbox xdotool xprop; do
      command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps installs it)"; exit 1; }
    done
    DESKTOP_INSIDE=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$self" "$@"
  fi
  rm -rf "$out"; mkdir -p "$out"
  cd "$out" || exit 1
}

pid=
wm=
fail() {
  echo "FAIL: $*"
  [ -s "$out/run.err" ] && { echo "--- runtime's standard error:"; cat "$out/run.err"; }
  exit 1
}
desktop_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  wait 2>/dev/null
}
trap desktop_cleanup EXIT

desktop_start() {
  openbox >"$out/openbox.log" 2>&1 & wm=$!
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return; sleep 0.1; done
  fail "openbox did not start"
}

run_bg() {
  unset PINOTARU_HEADLESS QT_QPA_PLATFORM
  XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" "$exe" "$@" >"$out/run.out" 2>"$out/run.err" &
  pid=$!
}

wait_gone() {
  for _ in $(seq "${1:-100}"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid"; local rc=$?; pid=
  return $rc
}

close_window() {
  xdotool windowactivate --sync "$1" key alt+F4
}

# Waits for a file the script writes to be there and not empty.
wait_file() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}

# A text file the script wrote, in UTF-8 without CRs.
read_sjis() { iconv -f CP932 -t UTF-8 < "$1" | tr -d '\r'; }
