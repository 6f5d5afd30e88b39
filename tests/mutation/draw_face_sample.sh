#!/usr/bin/env bash
# Draws the seeded sample of one-token changes of the face code:
#   bash tests/mutation/draw_face_sample.sh > tests/mutation/face_sample.tsv
# Run from the repository's top folder, with ../shared/tools/mutate.py beside it.
# The candidates are those of every .cpp file of the face code on the live path (the cached
# build and the skin growing with its skin map and table are left out: nothing calls them),
# listed in C-locale file order; the sample is 200 of them, shuffled with a fixed seed.
# The random bytes are an AES-CTR stream keyed by the seed: a repeated seed text such as
# the output of yes(1) makes shuf draw runs of neighbouring lines.
set -euo pipefail
export LC_ALL=C
seed=${SEED:-2026}
count=${COUNT:-200}
files=$(ls faceanalysis/*.cpp faceanalysis/tables/*.cpp beauty/engine/*.cpp beauty/facekit/*.cpp \
             beauty/facekit/tables/*.cpp |
        grep -v -E '/(fra_cached|fra_skingrow|fra_skinmap|make_fra_skin_table)\.cpp$')
python3 ../shared/tools/mutate.py list $files beauty/iqfacebeautycontext.cpp \
    engine/iqfaceenginecontroller.cpp engine/iqbaseenginecontroller.cpp \
    editor/iqfaceframe.cpp editor/iqfacemaskframe.cpp editor/iqeffectframe.cpp |
    shuf -n "$count" --random-source=<(openssl enc -aes-256-ctr -pass pass:"$seed" -nosalt \
                                        </dev/zero 2>/dev/null)
