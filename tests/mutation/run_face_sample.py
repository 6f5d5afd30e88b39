#!/usr/bin/env python3
"""Runs a sample of one-token changes against the face test programs and prints
mutate.py's verdict for each.

  python3 tests/mutation/run_face_sample.py --build DIR SAMPLE.tsv [--only PREFIX ...]

Run from the repository's top folder on a clean tree, with a Release build with tests in
DIR and ../shared/tools/mutate.py beside the repository. Each change is applied, built and
tested by mutate.py. The test programs are the five face programs that link the changed
file's library; a program that does not link it cannot see the change. The program that
holds the file's own tests runs first; the others run only when it passes, so the verdict
is that of all of them.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..',
                                'shared', 'tools'))
import mutate  # noqa: E402

ALL = ['faceanalysis_tests', 'beauty_engine_tests', 'beauty_tests', 'engine_tests', 'editor_tests']
# Folder prefix: (programs linking it, the program with its own tests).
GROUPS = [
    ('faceanalysis/', ALL, 'faceanalysis_tests'),
    ('beauty/engine/', ALL[1:], 'beauty_engine_tests'),
    ('beauty/', ALL[1:], 'beauty_tests'),
    ('engine/', ALL[3:], 'engine_tests'),
    ('editor/', ALL[4:], 'editor_tests'),
]


def regex(programs):
    return '^(%s)\\.' % '|'.join(programs)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--build', required=True)
    p.add_argument('--jobs', type=int, default=3)
    p.add_argument('--timeout', type=int, default=600)
    p.add_argument('--only', action='append', default=[], help='run only files under this prefix')
    p.add_argument('sample')
    args = p.parse_args()
    if mutate.subprocess.run(['git', 'diff', '--quiet']).returncode != 0:
        sys.exit('the tree has uncommitted changes: commit or stash them first')
    with open(args.sample, encoding='utf-8') as f:
        rows = [ln.rstrip('\n').split('\t') for ln in f if ln.strip() and not ln.startswith('#')]
    rows = [r for r in rows if not args.only or any(r[0].startswith(o) for o in args.only)]
    rows.sort(key=lambda r: (r[0], int(r[1])))
    counts = {}
    for path, no, old, new in rows:
        programs, first = next((g[1], g[2]) for g in GROUPS if path.startswith(g[0]))
        start = time.time()
        stage = argparse.Namespace(build=args.build, target=[first], tests=regex([first]),
                                   jobs=args.jobs, timeout=args.timeout)
        verdict, detail, line = mutate.run_one(stage, path, int(no), old, new)
        rest = [q for q in programs if q != first]
        if verdict == 'SURVIVED' and rest:
            stage = argparse.Namespace(build=args.build, target=rest, tests=regex(rest),
                                       jobs=args.jobs, timeout=args.timeout)
            verdict, detail, line = mutate.run_one(stage, path, int(no), old, new)
        counts[verdict] = counts.get(verdict, 0) + 1
        print('%-10s %s:%d  %r -> %r  %s  [%.0f s]' % (verdict, path, line, old, new, detail,
                                                      time.time() - start), flush=True)
    mutate.subprocess.run(['ninja', '-C', args.build] + ALL, capture_output=True)
    print(', '.join('%d %s' % (v, k.lower()) for k, v in sorted(counts.items())))


if __name__ == '__main__':
    main()
