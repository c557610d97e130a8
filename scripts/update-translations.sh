#!/usr/bin/env bash
# Refreshes translations/emulsor_ja.ts from the product's sources: new texts come in unfinished,
# existing translations are kept, texts gone from the code are dropped. Run it after adding or
# changing user-visible texts, then translate the unfinished entries (Qt Linguist or an editor).
#   update-translations.sh [copy.ts]
# With a file named, the refresh goes into that copy of the translation instead (the tests use it
# to find texts the translation lacks) and the repository's file stays as it is.
#
# The product's folders are those the top CMakeLists.txt adds, less the ones without Qt texts
# (the plug-in, its sdk and the stand-in editor carry their own) and the tests.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
ts="$root/translations/emulsor_ja.ts"
if [ $# -gt 0 ]; then
  cp "$ts" "$1"
  ts="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
fi
cd "$root"

lupdate="${LUPDATE:-/usr/lib/qt6/bin/lupdate}"
if [ ! -x "$lupdate" ] && command -v lupdate >/dev/null 2>&1; then
  lupdate="$(command -v lupdate)"
fi
if [ ! -x "$lupdate" ]; then
  echo "lupdate not found: install qt6-l10n-tools (scripts/install-deps.sh)" >&2
  exit 1
fi

excluded=" tests bench fuzz hostfilter testhost sdk translations "
folders=()
while read -r dir; do
  top="${dir%%/*}"
  case "$excluded" in *" $top "*) continue ;; esac
  case " ${folders[*]:-} " in *" $top "*) continue ;; esac
  [ -d "$top" ] && folders+=("$top")
done < <(sed -n 's/^[[:space:]]*add_subdirectory(\([^)[:space:]]*\).*/\1/p' CMakeLists.txt)

"$lupdate" -silent -no-obsolete -locations relative -I . -extensions cpp,h \
  -source-language en -target-language ja_JP \
  "${folders[@]}" -ts "$ts"

unfinished=$(grep -c 'type="unfinished"' "$ts" || true)
echo "${ts#"$root/"}: ${unfinished} unfinished entries"
