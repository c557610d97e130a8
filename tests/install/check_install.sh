#!/usr/bin/env bash
# Installs the build into a fresh prefix and renders a copy of the sample photograph with the
# installed program, as a newcomer would after the README:
#   check_install.sh <cmake> <build folder> <sample photograph>
# The prefix lies outside the build tree, so the program can only find the data installed with it.
set -euo pipefail
cmake=$1
build=$2
sample=$3

work=$(mktemp -d /tmp/emulsor-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
program="$prefix/bin/emulsor"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
data="$prefix/share/Velmora/Emulsor 5"
[ -d "$data/Textures" ] || { echo "no textures in $data"; exit 1; }
ls "$data"/Emulsor/*.f1s >/dev/null 2>&1 || { echo "no factory settings in $data/Emulsor"; exit 1; }
[ -f "$data/Emulsor 5_ja.qm" ] || { echo "no Japanese translation in $data"; exit 1; }

mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
run() {
  env -u EMULSOR_DATA_DIR -u EMULSOR_TESTING -u LANGUAGE HOME="$work/home" \
      XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
      LANG="${RUN_LANG:-C}" LC_ALL="${RUN_LANG:-C}" \
      "$program" -no-ui "-s:factory|Color Slide|Prism 100" "$@"
}

rendered() {
  if cmp -s "$sample" "$1"; then
    echo "the copy $1 was not rendered"
    exit 1
  fi
  [ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' ')" = "ffd8ff" ] ||
    { echo "the rendered copy $1 is no JPEG"; exit 1; }
}

cp "$sample" "$work/copy.jpg"
run "$work/copy.jpg"
rendered "$work/copy.jpg"

# Under a Japanese locale the program renders the same way and speaks the installed translation.
cp "$sample" "$work/copy_ja.jpg"
RUN_LANG=ja_JP.UTF-8 run "$work/copy_ja.jpg"
rendered "$work/copy_ja.jpg"
message=$(RUN_LANG=ja_JP.UTF-8 run "$work/missing.jpg" 2>&1 || true)
case "$message" in
  *"が見つかりません"*) ;;
  *) echo "no Japanese message from the installed program: $message"; exit 1 ;;
esac

# Without the installed data the same render fails, so the first one read the prefix's data
# (unless another install sits at the configured prefix).
installed_elsewhere=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
if [ ! -d "$installed_elsewhere/share/Velmora" ]; then
  mv "$prefix/share/Velmora" "$work/moved"
  cp "$sample" "$work/second.jpg"
  if run "$work/second.jpg" 2>/dev/null; then
    echo "rendered without the installed data"
    exit 1
  fi
  cmp -s "$sample" "$work/second.jpg" || { echo "a failed render changed the file"; exit 1; }
fi
echo "installed program rendered $work/copy.jpg"
