#!/usr/bin/env bash
# The program started with its window on three 24-megapixel JPEGs, each run on a fresh private
# 1920 x 1080 X server with a window manager and with fresh settings folders: the time from
# starting the process to the window shown and to the first full preview frame, both read from
# the program's debugger output as the lines arrive. The files are generated scenes with fine noise, so they decode like photographs.
#   bench/run_window_start.sh [runs] [scale]     (default: 3 runs, scale 1)
# At scale 2 the X server is 3840 x 2160 and the program scales by 2 (QT_SCALE_FACTOR), so its
# window has the same logical size as at scale 1 on twice the device pixels each way.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "${1:-}" = "--once" ]; then
  # One start on the X server that with-xvfb.sh made: prints "window-shown N" and "first-frame N"
  # in milliseconds after the process start.
  shift
  # The window manager first, so the window opens maximised as on a desktop.
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (a - b) * 1000 }'; }
  start=$EPOCHREALTIME
  coproc PROGRAM { QT_SCALE_FACTOR=${EMULSOR_SCALE:-1} exec build/main/emulsor "$@" 2>&1 >/dev/null; }
  program_pid=$PROGRAM_PID
  while IFS= read -r -t 60 line <&"${PROGRAM[0]}"; do
    now=$EPOCHREALTIME
    case $line in
      "Editor window shown"*) echo "window-shown $(ms "$now" "$start")" ;;
      "Preview: first full frame"*) echo "first-frame $(ms "$now" "$start") (${line##* })"; break ;;
    esac
  done
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  kill "$wm_pid" 2>/dev/null || true
  wait "$wm_pid" 2>/dev/null || true
  exit 0
fi

runs=${1:-3}
scale=${2:-1}
case $scale in
  1) screen=1920x1080x24 ;;
  2) screen=3840x2160x24 ;;
  *) echo "scale must be 1 or 2" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 4 --target emulsor make_sample

work="$root/build/bench-window-start"
mkdir -p "$work"
photos=()
for name in harbour meadow street; do
  [ -f "$work/$name.jpg" ] || build/tests/make_sample image "$work/$name.jpg" 6000 4000 8 0.04
  photos+=("$work/$name.jpg")
done

for run in $(seq 1 "$runs"); do
  # A first start: no stored window state, the questions of a first run answered beforehand, the
  # build's staged catalogue of factory settings.
  rm -rf "$work/root"
  mkdir -p "$work/root/home/Velmora" "$work/root/run"
  chmod 700 "$work/root/run"
  printf '[FilterDialog]\nAnalyticsEnabled=false\n\n[RSSFeed]\nAllow%%20Network%%20Connection=false\n' \
    >"$work/root/home/Velmora/Emulsor 5.conf"
  echo "== run $run (three 6000 x 4000 JPEGs, scale $scale)"
  EMULSOR_DEBUG=1 XDG_DATA_HOME="$work/root/home" \
    XDG_CONFIG_HOME="$work/root/home" XDG_RUNTIME_DIR="$work/root/run" \
    EMULSOR_SCALE="$scale" EMULSOR_XVFB_SCREEN=$screen \
    tests/support/with-xvfb.sh bash bench/run_window_start.sh --once "${photos[@]}"
done
