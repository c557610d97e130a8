#!/usr/bin/env bash
# Runs one command on a private X server of its own, so tests that need real pointer moves,
# pop-ups and screen grabs can run side by side. Usage: with-xvfb.sh <program> [args...]
# EMULSOR_XVFB_SCREEN sets the screen (default 1600x1000x24).
set -euo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb.sh: Xvfb is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
# -displayfd picks a free display number and writes it once the server is ready.
Xvfb -displayfd 3 -screen 0 "${EMULSOR_XVFB_SCREEN:-1600x1000x24}" -nolisten tcp -noreset 3>"$fifo_dir/display" \
  >/dev/null 2>&1 &
xvfb_pid=$!
# A busy server can miss the first TERM: give it two seconds, then KILL, so the test never hangs
# in its exit step.
stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  for _ in $(seq 20); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$fifo_dir"
}
trap stop_xvfb EXIT
read -r -t 20 display <"$fifo_dir/display" || { echo "with-xvfb.sh: Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
"$@"
