#!/usr/bin/env bash
# The whole windowless command on a 24-megapixel JPEG and on a 16-bit TIFF of
# the same size, with the figures of /usr/bin/time -v (elapsed time, CPU time,
# peak memory). The files are generated scenes with fine noise, so they
# compress like photographs. Run from anywhere; builds what is missing.
#   bench/run_cli.sh [runs]     (default: 3 runs per file)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-3}

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target emulsor make_sample

work="$root/build/bench-cli"
mkdir -p "$work"
[ -f "$work/source24.jpg" ] || build/tests/make_sample image "$work/source24.jpg" 6000 4000 8 0.04
[ -f "$work/source24.tif" ] || build/tests/make_sample image "$work/source24.tif" 6000 4000 16 0.04
build/tests/make_sample setting "$work/share" "Bench" "Warm Light" >/dev/null

for kind in jpg tif; do
  for run in $(seq 1 "$runs"); do
    cp "$work/source24.$kind" "$work/target.$kind"
    echo "== $kind, run $run (6000 x 4000)"
    EMULSOR_DATA_DIR="$work/share" \
      /usr/bin/time -v build/main/emulsor -no-ui "-s:factory|Bench|Warm Light" "$work/target.$kind" \
      2>&1 | grep -E "Elapsed \(wall clock\)|User time|System time|Maximum resident|Percent of CPU"
  done
done
