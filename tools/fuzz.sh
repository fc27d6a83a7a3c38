#!/usr/bin/env bash
# Runs every fuzz target for a while, each with its seed corpus and a working corpus of its own.
#   tools/fuzz.sh [-b BUILD_DIR] [-c CORPUS_DIR] [-j JOBS] SECONDS [TARGET...]
# BUILD_DIR (default build-fuzz) is configured with clang, -DTESSEL_FUZZ=ON and
# -DTESSEL_SANITIZE=address,undefined when it does not exist yet; the fuzz targets are built with
# JOBS (default 2) parallel jobs. CORPUS_DIR (default a new temporary folder) keeps, per target,
# the working corpus CORPUS_DIR/<target>, its log CORPUS_DIR/<target>.log and what it found in
# CORPUS_DIR/<target>-artifacts/. TARGET names (e.g. netscape ini) limit the run to those.
# Prints one line per target (runs, corpus size, crashes) and exits 1 when any target found one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build_dir=build-fuzz
corpus_dir=
jobs=2
while getopts "b:c:j:h" opt; do
    case $opt in
    b) build_dir=$OPTARG ;;
    c) corpus_dir=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
seconds=$1
shift

# The targets and their extra seed folders, as fuzz/Targets.cmake lists them.
mapfile -t all_targets < <(sed -n '/^set(TESSEL_FUZZ_TARGETS/,/)/p' fuzz/Targets.cmake |
    grep -oE '[a-z0-9_]+:' | tr -d ':')
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
    if ! printf '%s\n' "${all_targets[@]}" | grep -qx "$t"; then
        echo "fuzz.sh: no target '$t' (targets: ${all_targets[*]})" >&2
        exit 2
    fi
done
extra_seeds() {
    sed -n "s/^set(TESSEL_FUZZ_EXTRA_SEEDS_$1 \(.*\))$/\1/p" fuzz/Targets.cmake |
        sed "s|\${PROJECT_SOURCE_DIR}|$root|g"
}

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    CXX=${CXX:-clang++} cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTESSEL_FUZZ=ON -DTESSEL_SANITIZE=address,undefined
fi
export CCACHE_BASEDIR=$root
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]/#/fuzz_}"

if [ -z "$corpus_dir" ]; then
    corpus_dir=$(mktemp -d "${TMPDIR:-/tmp}/tessel-fuzz.XXXXXX")
fi
mkdir -p "$corpus_dir"
corpus_dir=$(cd "$corpus_dir" && pwd)
echo "Working corpora and logs: $corpus_dir"

found=0
summary=()
for t in "${targets[@]}"; do
    corpus=$corpus_dir/$t
    artifacts=$corpus_dir/$t-artifacts
    log=$corpus_dir/$t.log
    mkdir -p "$corpus" "$artifacts"
    # shellcheck disable=SC2046
    "$build_dir/bin/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "$root/fuzz/seeds/$t" $(extra_seeds "$t") >"$log" 2>&1 || true
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    size=$(find "$corpus" -type f | wc -l)
    crashes=$(find "$artifacts" -type f | wc -l)
    [ "$crashes" -gt 0 ] && found=1
    line=$(printf '%-24s runs %10s  corpus %6s  crashes %s' "$t" "${runs:-?}" "$size" "$crashes")
    [ "$crashes" -gt 0 ] && line+="  (see $log and $artifacts)"
    summary+=("$line")
    echo "$line"
done
echo
echo "Summary ($seconds s per target):"
printf '%s\n' "${summary[@]}"
exit $found
