#!/usr/bin/env python3
"""Loader fuzz: damaged copies of a saved workspace loaded by a real engine.

Saves a workspace holding classes (one derived from another, with fields,
class-wide fields and methods), instances of them, defined functions and an
operator, nested and mixed values, a latent expression and a suspended
function; then flips bits of the file, one bit a copy, and has the engine
load each copy and type a few lines after it (the state indicator, the name
lists, the values, calls of the functions and methods, a closing brace as
if a class definition were open, a branch out, a fresh value, a save of the
loaded workspace and a clear).  The copies leave out the check that a save
writes after the image, which would refuse every one of them before the
loader's other checks are reached.  The engine must refuse a copy with a message
or load it and go on: no crash, no hang, no SYSTEM ERROR, no sanitizer
report.

    scripts/fuzz_load.py --engine build/engine/kova64_server [--all | --bytes FIRST:END]
        [--bits N] [--seed S] [--also BIT,BIT,..] [--jobs J] [--batch B] [--out findings.txt]

Without --all, N bits are drawn (seeded) from the whole file, denser in the
record and heap than in the empty part of the symbol table; --also adds
bits that once failed, which every run then tries too.  Copies run in
batches, one engine session a batch; a batch that fails is run again copy by
copy to name the bits.  The exit status is 1 when any copy failed.
"""

import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

ENGINE_OPTIONS = ['-preferences', '/dev/null', '-xrm', '*library10: .', '-stdin', '-stdout', '-noecho']
WSSIZE_KB = '2048'
BATCH_TIMEOUT = 120
SINGLE_TIMEOUT = 20
CHECK_MARK = b'CRCK'
SANITIZER_MARKS = ('ERROR: AddressSanitizer', 'ERROR: LeakSanitizer', 'runtime error:', 'SUMMARY: UndefinedBehavior')

MAKE_LINES = r"""
∇Shape {
Name←'shape'
{Count←0}
Sides←←0
∇R←Describe
R←Name,' with ',⍕Sides
∇
}
∇Square: Shape {
Sides←←4
Side←1
∇Square N
Side←N
Count←Count+1
∇
∇R←Area
R←Side*2
∇
}
S←⎕NEW 'Square' 3
T←⎕NEW 'Square' 5
OBJS←S T (⊂S)
WORK←'precious' (⍳100)
N←(1 2 3)('AB' (2 2⍴⍳4)) 3.5 (⊂⊂'deep')
M←3 4⍴1.5 ¯2 3E10 0
B←1 0 1 1 0 0 1
LONGERNAMEVARIABLE←⊂'x'
∇R←F X
R←X+1
∇
∇R←G X;L
L←'local'
R←F X÷0
∇
∇R←(FN OP) X
R←FN FN X
∇
⎕LX←'LOADED←1'
G 2
""".strip().split('\n')

PROBE_LINES = [
    ')SI', ')FNS', ')VARS', ')OPS',
    'WORK', 'N', 'M', 'B', 'OBJS',
    'F 1', '(F OP) 2', 'S.Area', 'T.Describe', 'S.Count',
    '}',
    '→',
    ')SIC',
    'NEW←⍳1000',
    'X←⎕NEW \'Square\' 7',
    'X.Area',
    ')SAVE ./resaved.aws',
    ')CLEAR',
]


def run(engine, lines, folder, timeout):
    text = '\n'.join(lines) + '\n)OFF\n'
    try:
        done = subprocess.run([engine] + ENGINE_OPTIONS + ['-wssize', WSSIZE_KB],
                              input=text.encode('utf-8'), cwd=folder, capture_output=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return 'hang', ''
    out = done.stdout.decode('utf-8', 'replace')
    err = done.stderr.decode('utf-8', 'replace')
    if done.returncode < 0:
        return 'signal %d' % -done.returncode, err[-2000:] or out[-800:]
    if any(mark in err for mark in SANITIZER_MARKS):
        return 'sanitizer', err[-3000:]
    if 'SYSTEM ERROR' in out:
        i = out.index('SYSTEM ERROR')
        return 'SYSTEM ERROR', out[max(0, i - 600):i + 200]
    if done.returncode != 0:
        return 'exit %d' % done.returncode, err[-800:] or out[-800:]
    return None, ''


def make_base(engine, folder):
    path = os.path.join(folder, 'base.aws')
    lines = MAKE_LINES + [')WSID ' + path, ')SAVE']
    fault, text = run(engine, lines, folder, SINGLE_TIMEOUT)
    if fault or not os.path.exists(path):
        sys.exit('the base workspace could not be made: %s %s' % (fault, text))
    # The copy as saved must load whole, or every damaged one would be
    # refused for a fault of the checks.
    done = subprocess.run([engine] + ENGINE_OPTIONS + ['-wssize', WSSIZE_KB],
                          input=('\n'.join(session_lines([path])) + '\n)OFF\n').encode('utf-8'),
                          cwd=folder, capture_output=True, timeout=SINGLE_TIMEOUT)
    out = done.stdout.decode('utf-8', 'replace')
    if 'SAVED' not in out or 'WS DAMAGED' in out or 'shape with 4' not in out:
        sys.exit('the base workspace does not load back:\n' + out)
    with open(path, 'rb') as f:
        return without_check(f.read())


def without_check(image):
    """The image without the check a save writes after it, so that a flipped
    bit meets the loader's checks of the structure rather than the check
    (a file without one loads as before)."""
    if len(image) >= 16 and image[-16:-12] == CHECK_MARK and \
            int.from_bytes(image[-8:], 'little') == len(image) - 16:
        return image[:-16]
    return image


def damaged(base, bit):
    b = bytearray(base)
    b[bit // 8] ^= 1 << (bit % 8)
    return bytes(b)


def session_lines(paths):
    lines = []
    for p in paths:
        lines.append(')LOAD ' + p)
        lines.extend(PROBE_LINES)
    return lines


def run_batch(engine, base, bits):
    """Runs one batch; the failures found, as (bit, fault, text)."""
    with tempfile.TemporaryDirectory(prefix='kova-fuzzload-') as folder:
        paths = []
        for bit in bits:
            p = os.path.join(folder, 'd%d.aws' % bit)
            with open(p, 'wb') as f:
                f.write(damaged(base, bit))
            paths.append(p)
        fault, text = run(engine, session_lines(paths), folder, BATCH_TIMEOUT)
        if not fault:
            return []
        found = []
        for bit, p in zip(bits, paths):
            one, text = run(engine, session_lines([p]), folder, SINGLE_TIMEOUT)
            if one:
                found.append((bit, one, text))
        if not found:
            found.append((bits[0], 'batch only: ' + fault, text))
        return found


def choose_bits(base, count, seed):
    r = random.Random(seed)
    total = len(base) * 8
    if count >= total:
        return list(range(total))
    # Half the draws anywhere, half in the first 8 KB (the record and the
    # system names) and the last quarter (heap and stack), where the
    # structure is.
    chosen = set()
    tail = len(base) * 3 // 4
    while len(chosen) < count:
        pick = r.random()
        if pick < 0.5:
            chosen.add(r.randrange(total))
        elif pick < 0.75:
            chosen.add(r.randrange(min(total, 8192 * 8)))
        else:
            chosen.add(r.randrange(tail * 8, total))
    return sorted(chosen)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--engine', required=True)
    ap.add_argument('--all', action='store_true', help='every bit of the file')
    ap.add_argument('--bits', type=int, default=2000)
    ap.add_argument('--bytes', help='FIRST:END, the byte range whose bits are flipped (every bit of it)')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--also', default='', help='bits tried besides the ones drawn, separated by commas')
    ap.add_argument('--jobs', type=int, default=1)
    ap.add_argument('--batch', type=int, default=100)
    ap.add_argument('--out')
    args = ap.parse_args()
    engine = os.path.abspath(args.engine)

    with tempfile.TemporaryDirectory(prefix='kova-fuzzload-') as folder:
        base = make_base(engine, folder)
    if args.bytes:
        first, end = (int(x) for x in args.bytes.split(':'))
        bits = list(range(first * 8, min(end, len(base)) * 8))
    elif args.all:
        bits = list(range(len(base) * 8))
    else:
        bits = choose_bits(base, args.bits, args.seed)
    also = [int(x) for x in args.also.split(',') if x]
    bits = sorted(set(bits) | {b for b in also if b < len(base) * 8})
    batches = [bits[i:i + args.batch] for i in range(0, len(bits), args.batch)]
    findings = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for found in pool.map(lambda b: run_batch(engine, base, b), batches):
            findings.extend(found)
    findings.sort()
    report = ['file %d bytes, %d bits tried, %d failed' % (len(base), len(bits), len(findings))]
    for bit, fault, text in findings:
        report.append('bit %d (byte %d, bit %d): %s\n%s' % (bit, bit // 8, bit % 8, fault, text.rstrip()))
    print('\n'.join(report[:1] + report[1:41]))
    if args.out:
        with open(args.out, 'w') as f:
            f.write('\n\n'.join(report) + '\n')
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
