#!/usr/bin/env bash
# Windowless file-to-file runs of 24-megapixel photographs beside the codecs' own tools and a
# lean libvips film pipeline (../shared/bench/vips_film.c, built here), as one table of medians.
#
#   bench/run_batch_overlap.sh [runs] [batch-runs]   (default 5 runs of a one-file row, 3 of a
#                                                     batch row)
#
# Rows: JPEG -> JPEG (8 bits) and 16-bit TIFF -> TIFF (uncompressed), each with the
# black-and-white grain look and with the colour preset, one file and a batch of 20 files
# (one emulsor process for the 20; vips_film and the codec tools once per file). The figures are
# wall times and peak resident memory from /usr/bin/time. Builds what is missing (libvips-dev is
# installed here when absent, as root). bench_batch_overlap compares the overlapped and the
# whole-image path in process on the same files, bytes included.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
batch_runs=${2:-3}
bw="Black & White Classic|Silver 400 Vignette"
color="Color Negative|Harbor 400"
batch=20

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target emulsor make_sample emulsor_factory_content >/dev/null

work="$root/build/bench-overlap"
mkdir -p "$work"
if ! pkg-config --exists vips 2>/dev/null; then
  apt-get install -y libvips-dev >/dev/null
fi
vips_source="$root/../shared/bench/vips_film.c"
if [ ! -x "$work/vips_film" ] || [ "$vips_source" -nt "$work/vips_film" ]; then
  # shellcheck disable=SC2046
  cc -O2 "$vips_source" -o "$work/vips_film" $(pkg-config --cflags --libs vips)
fi
for tool in djpeg cjpeg tiffcp; do
  command -v "$tool" >/dev/null || { echo "missing $tool (libjpeg-turbo-progs, libtiff-tools)"; exit 1; }
done

[ -f "$work/src.jpg" ] || build/tests/make_sample image "$work/src.jpg" 6000 4000 8 0.04
[ -f "$work/src.tif" ] || build/tests/make_sample image "$work/src.tif" 6000 4000 16 0.04

# A private home, so that no preference or report of the user is read or written.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/home/run" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# measure <label> <count> <setup-command> <command...>: median wall time and peak memory of
# <runs> runs; the setup (copying the inputs) is not timed.
results="$work/results.tsv"
: >"$results"
measure() {
  local label=$1 count=$2 setup=$3
  shift 3
  local times=() mems=() n=$runs
  [ "$count" -gt 1 ] && n=$batch_runs
  for _ in $(seq 1 "$n"); do
    eval "$setup"
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" ||
      { cat "$work/stderr.txt"; exit 1; }
    read -r t m <"$work/time.txt"
    times+=("$t")
    mems+=("$m")
  done
  local median peak
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')
  peak=$(printf '%s\n' "${mems[@]}" | sort -g | tail -1)
  printf '%s\t%s\t%s\t%s\t%s\n' "$label" "$count" "$median" "$peak" "$n" >>"$results"
}

copies() {  # copies <kind> <n>: in/0.<kind> .. in/<n-1>.<kind>
  rm -rf "$work/in" && mkdir -p "$work/in"
  for i in $(seq 0 $(($2 - 1))); do cp "$work/src.$1" "$work/in/$i.$1"; done
}

files_of() { for i in $(seq 0 $(($2 - 1))); do printf '%s ' "$work/in/$i.$1"; done; }

# vips_film and the codec tools over n files, one process each.
vips_batch() {
  local kind=$1 n=$2
  for i in $(seq 0 $((n - 1))); do "$work/vips_film" "$work/in/$i.$kind" "$work/out/$i.$kind"; done
}
floor_batch() {
  local kind=$1 n=$2
  for i in $(seq 0 $((n - 1))); do
    if [ "$kind" = jpg ]; then
      djpeg "$work/in/$i.jpg" | cjpeg -quality 80 >"$work/out/$i.jpg"
    else
      tiffcp -c none "$work/in/$i.tif" "$work/out/$i.tif"
    fi
  done
}
export -f vips_batch floor_batch
export work

mkdir -p "$work/out"
load=$(cut -d' ' -f1-3 /proc/loadavg)
for kind in jpg tif; do
  for n in 1 $batch; do
    for look in bw color; do
      setting=$([ $look = bw ] && echo "$bw" || echo "$color")
      # shellcheck disable=SC2046
      measure "emulsor $kind $look" "$n" "copies $kind $n" \
        build/main/emulsor -no-ui "-s:factory|$setting" $(files_of $kind $n)
    done
    measure "vips_film $kind (B&W)" "$n" "copies $kind $n" bash -c "vips_batch $kind $n"
    measure "$([ $kind = jpg ] && echo 'djpeg piped to cjpeg -quality 80' || echo 'tiffcp -c none')" \
      "$n" "copies $kind $n" bash -c "floor_batch $kind $n"
  done
done

cores=$(nproc)
{
  echo "Cores: $cores; load average before: $load; wall time (median) in seconds, peak resident"
  echo "memory (highest of the runs; per process for the one-process-per-file tools) in MiB."
  echo
  echo "| run | files | runs | wall time (s) | files/s | peak memory (MiB) |"
  echo "|---|---|---|---|---|---|"
  awk -F'\t' '{printf "| %s | %s | %s | %.2f | %.2f | %.0f |\n", $1, $2, $5, $3, $2 / $3, $4 / 1024}' "$results"
} | tee "$work/table.md"
