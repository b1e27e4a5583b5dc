#!/usr/bin/env bash
# Builds everything and runs every test, phase by phase, and prints the time of each phase:
#
#   install   the test set of Debian packages (scripts/install-dependencies.sh tests)
#   build     the developers' build: GCC, RelWithDebInfo, warnings as errors (preset dev)
#   unit      its in-process tests                         (ctest -L unit)
#   e2e       its tests that run the programs on files    (ctest -L e2e)
#   editor    Vim, Neovim and the VS Code grammars        (ctest -L editor)
#   browser   scenc view and serve in headless Chromium   (ctest -L browser)
#   asan      the sanitizer build: clang, AddressSanitizer and UndefinedBehaviorSanitizer, with
#             the fuzz targets in the same build (preset fuzz), and its unit and e2e tests
#   fuzz      the fuzz targets' seeds and past findings replayed, then FUZZ_SECONDS of fuzzing
#             for each target (10 by default; CI sets 30)
#
# A plain failure shows in the first phases, before the slower sanitizer build starts. The
# editor and browser tests run once, in the plain build: they test the page, the grammars and
# the editors' clients, which the sanitizers do not see into.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${FUZZ_SECONDS:-10}

times=()
# phase NAME COMMAND...: runs COMMAND and records its time.
phase() {
    local name=$1 start=$SECONDS
    shift
    echo "== phase $name: $*"
    "$@"
    times+=("$(printf '%-8s %5d s' "$name" $((SECONDS - start)))")
    echo "== phase $name: $((SECONDS - start)) s"
}
report() {
    echo "Phases:"
    printf '  %s\n' "${times[@]}"
}
trap report EXIT

phase install bash scripts/install-dependencies.sh tests
phase build bash -c 'cmake --preset dev && cmake --build --preset dev'
phase unit ctest --preset dev -L unit -j "$(nproc)"
phase e2e ctest --preset dev -L e2e -j "$(nproc)"
phase editor ctest --preset dev -L editor
phase browser ctest --preset dev -L browser

# Any sanitizer report ends the process that made it, which fails its test; leaks that system
# libraries keep on purpose are listed in the suppressions file. The asan and fuzz test presets
# set the same options; the fuzzing script runs its replays and targets without them.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan-suppressions.txt:print_suppressions=0"
phase asan bash -c 'cmake --preset fuzz && cmake --build --preset fuzz &&
                    ctest --preset fuzz -L "unit|e2e" -j "$(nproc)"'
phase fuzz bash scripts/fuzz-run.sh "$fuzz_seconds"
