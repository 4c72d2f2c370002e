#!/usr/bin/env bash
# Pondrel's measurement of a file against ffmpeg's ebur128 filter (peak=true): an hour of stereo 48 kHz 24-bit WAV,
# one thread each, the CPU time (user + system) of each whole process. Prints every round and the ratio of the
# medians (ffmpeg's time divided by Pondrel's: above 1 means Pondrel is faster).
#
#   bench/pondrel_vs_ffmpeg.sh <Release build folder with benchmarks> [rounds, default 3]
#
# The file is made once, with ffmpeg, in ${PONDREL_BENCH_DIR:-${TMPDIR:-/tmp}/pondrel-bench} (about 1 GB).
set -euo pipefail

build=${1:?usage: $0 <Release build folder> [rounds]}
rounds=${2:-3}
bench=$build/out/bench/pondrel_analysis_bench
[ -x "$bench" ] || { echo "$bench is missing: cmake --build $build --target pondrel_analysis_bench" >&2; exit 1; }

# The peer and the timer come from Debian; installed here when missing, never by the tests.
missing=()
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "please install: ${missing[*]}" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

work=${PONDREL_BENCH_DIR:-${TMPDIR:-/tmp}/pondrel-bench}
mkdir -p "$work"
file=$work/hour-stereo-48k-24bit.wav
if [ ! -s "$file" ]; then
  # Pink noise in each channel over a bass tone, its level swaying between about -28 and -8 dB every 17 s, so the
  # gates, the loudness range and the peaks all have work to do.
  ffmpeg -nostdin -loglevel error -y \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:seed=1:sample_rate=48000:duration=3600" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:seed=2:sample_rate=48000:duration=3600" \
    -f lavfi -i "sine=frequency=55:sample_rate=48000:duration=3600" \
    -filter_complex "[0][1]amerge=inputs=2[noise];[2]pan=stereo|c0=0.25*c0|c1=0.25*c0[bass];\
[noise][bass]amix=inputs=2:normalize=0,volume='0.55+0.4*sin(2*PI*t/17)':eval=frame" \
    -c:a pcm_s24le -f wav "$file.part"
  mv "$file.part" "$file"
fi
cat "$file" >/dev/null  # both read it from the page cache

cpu_seconds() {  # runs the command, prints its user + system seconds
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  awk '{ printf "%.2f\n", $1 + $2 }' "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours=()
theirs=()
for ((i = 1; i <= rounds; ++i)); do
  theirs+=("$(cpu_seconds ffmpeg -nostdin -threads 1 -filter_threads 1 -filter_complex_threads 1 -i "$file" \
                                 -af ebur128=peak=true -f null -)")
  ours+=("$(PONDREL_BENCH_FILE=$file cpu_seconds "$bench" --benchmark_filter='^PondrelFile')")
  echo "round $i: ffmpeg ${theirs[-1]} CPU-s, Pondrel ${ours[-1]} CPU-s"
done
a=$(printf '%s\n' "${theirs[@]}" | median)
b=$(printf '%s\n' "${ours[@]}" | median)
awk -v a="$a" -v b="$b" 'BEGIN { printf "median: ffmpeg %.2f CPU-s, Pondrel %.2f CPU-s, ratio ffmpeg/Pondrel %.2f\n", a, b, a / b }'
