#!/usr/bin/env bash
# Retakes the README's pictures of the editor window, docs/editor-window.png (English) and
# docs/editor-window-ja.png (Japanese): the built program (build/main/emulsor) on the sample
# photograph, opened from /tmp/Pictures so that the path under the preview reads as a
# photographer's would, on a private X server at 1600 x 900, with fresh preferences.
# Usage: bash scripts/editor-window-screenshots.sh   (after a build; needs Xvfb and xdotool)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/build/main/emulsor"
grab="$root/build/tests/screen_grab"
for tool in "$program" "$grab"; do
  [ -x "$tool" ] || { echo "$tool is missing: build first" >&2; exit 1; }
done
pictures=/tmp/Pictures
mkdir -p "$pictures"
cp "$root/content/sample/dune_grass.jpg" "$pictures/dune_grass.jpg"

# One run on the private X server: the program with fresh preferences (the consent question
# answered, nothing to import), its window grabbed once its preview is drawn.
shoot() {
  local out=$1
  local homes
  homes=$(mktemp -d)
  trap 'rm -rf "$homes"' RETURN
  mkdir -p "$homes/config/Velmora" "$homes/data"
  printf '[FilterDialog]\nAnalyticsEnabled=false\nUser%%20Settings%%20Imported=true\n' \
    >"$homes/config/Velmora/Emulsor 5.conf"
  cat >"$homes/run.sh" <<RUN
#!/usr/bin/env bash
set -u
export XDG_CONFIG_HOME="$homes/config" XDG_DATA_HOME="$homes/data" QT_QPA_PLATFORM=xcb
"$program" "$pictures/dune_grass.jpg" &
pid=\$!
for _ in \$(seq 100); do
  xdotool search --onlyvisible --pid \$pid >/dev/null 2>&1 && break
  sleep 0.1
done
window=\$(xdotool search --onlyvisible --pid \$pid | head -1)
xdotool windowmove "\$window" 0 0 windowsize "\$window" 1600 900
sleep 6  # the thumbnails of the presets pane and the preview's full-resolution pass
"$grab" "$out" 0 0 1600 900
kill \$pid
wait \$pid 2>/dev/null || true
RUN
  chmod +x "$homes/run.sh"
  EMULSOR_XVFB_SCREEN=1600x900x24 "$root/tests/support/with-xvfb.sh" "$homes/run.sh"
}

LANG=C.UTF-8 LC_ALL=C.UTF-8 shoot "$root/docs/editor-window.png"
LANG=ja_JP.UTF-8 LC_ALL= shoot "$root/docs/editor-window-ja.png"
echo "wrote docs/editor-window.png and docs/editor-window-ja.png"
