#!/bin/sh
# Re-creates the HEIF and AVIF files of this folder: Debian's heif-enc (libheif-examples) and
# avifenc (libavif-bin) encode scaled copies of ../building.jpg, and the HEIF test fixtures
# assemble what heif-enc has no switch for (grid, irot, imir, clap, alpha beside them). It runs
# HonestFiles.DISABLED_Make of tests/imageplugins/test_honestreads.cpp.
#
# New files need their reads recorded again, from the code whose reads they freeze:
# HonestFiles.DISABLED_Record writes each full read beside its file as PNG and prints the
# table for test_honestreads.cpp.
#
# Usage: make.sh [build folder, default build/test]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build/test}
GLOSSMERE_HONEST_DIR=$here QT_QPA_PLATFORM=offscreen "$build/tests/imageplugins/imageplugins_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='HonestFiles.DISABLED_Make'
