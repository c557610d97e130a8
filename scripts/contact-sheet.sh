#!/usr/bin/env bash
# Builds Emulsor's factory catalogue and renders every main preset on the
# sample photograph into one labelled contact sheet:
#   scripts/contact-sheet.sh [sheet.jpg] [picture width]
#       (defaults: sample-output/contact-sheet.jpg, 240)
# Presets are read from the build's staged catalogue (build/share), as the
# program loads them, and laid out category by category.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target make_contact_sheet emulsor_factory_content

sheet=$(realpath -m "${1:-sample-output/contact-sheet.jpg}")
mkdir -p "$(dirname "$sheet")"
QT_QPA_PLATFORM=offscreen build/content/make_contact_sheet "$root/content" "$root/build/share" \
  "$root/content/sample/dune_grass.jpg" "$sheet" "${2:-240}"
