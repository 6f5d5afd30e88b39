#!/usr/bin/env bash
# Runs a sample of one-token changes against the face test programs that link the
# changed file, and prints mutate.py's verdict for each:
#   bash tests/mutation/run_face_sample.sh BUILD_DIR SAMPLE.tsv [GROUP...]
# BUILD_DIR: a Release build with GLOSSMERE_TESTS=ON. GROUP: faceanalysis, beauty
# (the engine, the face kit and the beauty context), engine or editor; all by default.
# A test program that does not link the changed library cannot see the change, so each
# group builds and runs only the programs above it.
set -euo pipefail
build=$1
sample=$2
shift 2
groups=${*:-faceanalysis beauty engine editor}
programs_faceanalysis="faceanalysis_tests beauty_engine_tests beauty_tests engine_tests editor_tests"
programs_beauty="beauty_engine_tests beauty_tests engine_tests editor_tests"
programs_engine="engine_tests editor_tests"
programs_editor="editor_tests"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for group in $groups; do
    case $group in
        faceanalysis) pattern='^faceanalysis/' ;;
        beauty) pattern='^beauty/' ;;
        engine) pattern='^engine/' ;;
        editor) pattern='^editor/' ;;
        *) echo "unknown group $group" >&2; exit 2 ;;
    esac
    grep -v '^#' "$sample" | grep -E "$pattern" | LC_ALL=C sort -t$'\t' -k1,1 -k2,2n > "$tmp/$group.tsv" || true
    [ -s "$tmp/$group.tsv" ] || continue
    var=programs_$group
    targets=()
    for p in ${!var}; do targets+=(--target "$p"); done
    regex="^($(echo ${!var} | tr ' ' '|'))\\."
    echo "# $group: $(wc -l < "$tmp/$group.tsv") changes, $regex"
    python3 ../shared/tools/mutate.py run --build "$build" "${targets[@]}" --tests "$regex" \
        --jobs "${JOBS:-3}" "$tmp/$group.tsv"
done
