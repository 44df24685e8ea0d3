#!/usr/bin/env python3
"""State-indicator fuzzer: random sessions that suspend, execute, branch and clear.

Generates random APL sessions built from the state indicator's paths: defined
functions that stop on an error (a name without a value, a division by a
zero that a variable holds, a signalled error, a stop set on a line), that
run text (⍎, ⎕EA, ⎕EC, a branch out of executed text), trap errors (:Try,
⎕ERX), recurse, loop and fill the workspace; called alone, inside
expressions, inside ⍎, ⎕EA and ⎕EC text nested to several depths, and under
each; then the lines that act on what is suspended: → alone, →⎕LC and other
branches that resume, )SIC, )RESET with and without a count, the listings,
the names and definitions changed while their functions are suspended, and
lines that fill the workspace and free it again so that the heap is
compacted through whatever the other lines left.  Each session runs in a
piped engine (-stdin -stdout) of a workspace size picked from --sizes (in
KB), in an empty folder of its own.

A session fails when the engine reports SYSTEM ERROR or clears the workspace
on its own, ends with a signal or a status other than 0, writes to its error
stream (a sanitizer's report), does not end within the time limit nor
when interrupted then, or loses the value every session keeps aside
(checked after a last )SIC).  A session that ends only once interrupted
(an error trap line that fails again in a full workspace loops) is
counted apart.  A
failing session is reduced to a short one that still fails the same way.
The same seed gives the same sessions.

    scripts/fuzz_si.py --engine build/engine/kova64_server --seed 1 \\
        --sessions 1000 [--sizes 128,200,512,4096] [--jobs 3] [--out found.txt]

The figures printed at the end count the sessions and the lines fed to the
engines (the reductions' runs left out).
"""

import argparse
import concurrent.futures
import os
import random
import re
import signal
import subprocess
import sys
import tempfile

TIMEOUT = 60
# Interrupts sent to a session that runs too long, and the seconds waited
# after each.
INTERRUPTS_MOST = 20
INTERRUPT_WAIT = 5
ENGINE_OPTIONS = ['-preferences', '/dev/null', '-stdin', '-stdout']
DEFAULT_SIZES = '128,200,512,4096'

# The value every session keeps aside, and the line that shows whether it
# survived (KEPT:1) or not.
KEEP = "WORK←'precious' (⍳100) (2 3⍴'abcdef')"
KEEP_CHECK = "'KEPT:',⍕WORK≡'precious' (⍳100) (2 3⍴'abcdef')"

# Functions every session defines (through ⎕FX, so that no line is read by
# the function editor).  U1, U2, U3 are names a session gives a value or
# erases; Z0 is the divisor a session sets to 0 or 1.
FUNCTIONS = [
    ["R←E1 A", "R←A+U1"],
    ["R←E2 A", "R←A", "R←R÷Z0", "R←R+1"],
    ["R←N0", "R←U2"],
    ["R←A D2 B;L", "L←A", "R←L,B,U3"],
    ["R←X1 A", "R←⍎A"],
    ["R←X2 A", "R←'¯1' ⎕EA A"],
    ["R←X3 A", "R←⎕EC A"],
    ["V1 A", "⍎A"],
    ["R←REC N", "→(N≤0)/L1", "R←REC N-1", "→0", "L1:R←U1"],
    ["R←BIG N", "R←N⍴'x'", "R←⍴R"],
    ["R←TRY A", ":Try", "R←E1 A", ":CatchAll", "R←¯2", ":EndTry"],
    ["R←ERX A", "⎕ERX 4", "R←E2 A", "→0", "R←¯3"],
    ["R←BX A", "R←⍎'→3'", "R←¯4", "R←A+U1"],
    ["R←SIG A", "⎕ES 'boom'", "R←A"],
    ["R←LOOP N;I;T", "I←0", "L:I←I+1", "T←I⍴'t'", "→(I<N)/L", "R←I+U1"],
    ["R←OUT A", "R←E1 X1 A"],
    ["R←EACH A", "R←E1¨A"],
    ["R←DEEP A", "R←X1 'X2 ''X3 ''''E2 A'''''''"],
    ["R←FILL A;T", "T←(⌊0.4×⎕WA)⍴'f'", "R←A+U1", "R←⍴T"],
]


def function_name(header):
    """The name a function header defines: R←A F B;L gives F."""
    words = header.split(';')[0].split('←')[-1].split()
    return words[1] if len(words) == 3 else words[0]


NAMES = [function_name(f[0]) for f in FUNCTIONS]

# Expressions that call the functions, to be placed in the line forms.
CALLS = [
    "E1 1", "E1 2 3", "E2 4", "N0", "1 D2 2", "'a' D2 'b'",
    "X1 'E1 5'", "X1 'E2 6'", "X1 'N0'", "X1 '⍎''E1 7'''",
    "X2 'E1 8'", "X2 'E2 9'", "X3 'E1 10'", "X3 'E2 11'",
    "REC 3", "REC 20", "BIG 100", "BIG 5000", "BIG 60000", "BIG 300000",
    "TRY 12", "ERX 13", "BX 14", "SIG 15", "LOOP 5", "LOOP 40",
    "OUT 'E1 16'", "EACH 1 2 3", "DEEP 17", "FILL 18",
    "V1 ')SIC 1'", "X1 ')RESET 1'", "X3 'V1 '')SIC 1'''", "X1 ')SIC'", "OUT ')SIC 2'",
]

COUNTS = ['1', '2', '3']


def quote(text):
    return "'" + text.replace("'", "''") + "'"


class Gen:
    """Random session generator; every choice comes from one seeded stream."""

    def __init__(self, seed, sizes):
        self.r = random.Random(seed)
        self.size = self.r.choice(sizes)

    def pick(self, seq):
        return self.r.choice(seq)

    def call_line(self):
        c = self.pick(CALLS)
        form = self.r.randrange(14)
        if form == 0:
            return c
        if form == 1:
            return '1+' + c
        if form == 2:
            return 'Q←' + c
        if form == 3:
            return '⍎' + quote(c)
        if form == 4:
            return '⍎' + quote('⍎' + quote(c))
        if form == 5:
            return "'0' ⎕EA " + quote(c)
        if form == 6:
            return '⎕EC ' + quote(c)
        if form == 7:
            return '(' + c + ')(' + self.pick(CALLS) + ')'
        if form == 8:
            return c + ' ⋄ ' + self.pick(CALLS)
        if form == 9:
            return 'Q←⍴' + quote(c) + ' ⎕EA ' + quote(self.pick(CALLS))
        if form == 10:
            return '⍎¨' + quote(c) + ' ' + quote(self.pick(CALLS))
        if form == 11:
            return 'V1 ' + quote(c)
        if form == 12:
            return 'X1 ' + quote('X3 ' + quote(c))
        return '⍎' + quote('1+' + c) + ' ⋄ ' + c

    def si_line(self):
        k = self.r.randrange(16)
        if k < 4:
            return '→'
        if k < 6:
            return '→⎕LC'
        if k == 6:
            return '→' + self.pick(['1', '2', '3', '0', '⍬', '⎕LC+1', '99'])
        if k == 7:
            return ')SIC'
        if k == 8:
            return ')RESET'
        if k == 9:
            return self.pick([')RESET ', ')SIC ']) + self.pick(COUNTS)
        if k == 10:
            return self.pick([')SI', ')SIS', ')SINL', ')SIV'])
        if k == 11:
            return self.pick(['⎕LC', '⍴⎕SI', '⍴⎕LC'])
        if k == 12:
            return '⍎' + quote(self.pick(['→', '→⎕LC', '→1', ')SIC', ')RESET 1']))
        if k == 13:
            return "'0' ⎕EA " + quote(self.pick(['→', '→⎕LC', '→2']))
        if k == 14:
            return '⎕EC ' + quote(self.pick(['→', '→⎕LC', '→1']))
        return '⍎' + quote(')SI')

    def state_line(self):
        k = self.r.randrange(12)
        if k == 0:
            return self.pick(['U1←1', 'U1←0.5', "U1←'x'"])
        if k == 1:
            return "⎕EX 'U1'"
        if k == 2:
            return self.pick(['U2←2', "⎕EX 'U2'", "U3←'u'", "⎕EX 'U3'"])
        if k == 3:
            return self.pick(['Z0←0', 'Z0←1'])
        if k == 4:
            return self.pick(['1', '2', '⍬', '1 2', '3']) + ' ⎕STOP ' + quote(self.pick(NAMES))
        if k == 5:
            return '⎕FX ' + ' '.join(quote(l) for l in self.pick(FUNCTIONS))
        if k == 6:
            # a definition replaced while it may be suspended
            return "⎕FX 'R←E1 A' " + quote('R←A+U1+' + self.pick(['1', 'U2', '0']))
        if k == 7:
            return '⎕EX ' + quote(self.pick(['E1', 'X1', 'REC', 'Q']))
        if k == 8:
            return 'P←(⌊⎕WA×' + self.pick(['0.1', '0.3', '0.6', '0.9', '1.1']) + ")⍴'p'"
        if k == 9:
            return "⎕EX 'P'"
        if k == 10:
            return self.squeeze()
        return KEEP_CHECK

    def squeeze(self):
        """A line that frees the block at the heap's bottom and fills the
        workspace, so that the allocation slides every block above it down."""
        return "LOW←⍬ ⋄ SQ←(0⌈⎕WA-400)⍴' ' ⋄ ⎕EX 'SQ' ⋄ LOW←50⍴'l'"

    def session(self, lines):
        pre = ["LOW←50⍴'l'", KEEP]
        pre += ['⎕FX ' + ' '.join(quote(l) for l in f) for f in FUNCTIONS]
        body = []
        for _ in range(lines):
            k = self.r.randrange(10)
            if k < 4:
                body.append(self.call_line())
            elif k < 7:
                body.append(self.si_line())
            else:
                body.append(self.state_line())
        return pre, body


def render(pre, body):
    return '\n'.join(pre + body + [')SIC', 'LOW←⍬', KEEP_CHECK, ')SIC']) + '\n'


def run_engine(engine, size, text, timeout=TIMEOUT):
    """Feeds TEXT to ENGINE as a piped session in an empty folder; returns
    the session's output, its error stream, its status and the interrupts
    it took to end (output None when even they did not end it).

    A session still running after `timeout` seconds is interrupted, again
    and again: a loop that the session cannot leave by itself, an error
    trap line that fails again in a full workspace for instance, must end
    at an interrupt."""
    with tempfile.TemporaryDirectory() as folder:
        # The folder is the home too, so that a saved workspace stays in it.
        env = dict(os.environ, KOVA_PREFSPATH=folder, HOME=folder, XDG_DATA_HOME=folder)
        proc = subprocess.Popen([engine] + ENGINE_OPTIONS + ['-wssize', str(size)], cwd=folder, env=env,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        interrupts = 0
        try:
            out, err = proc.communicate(text.encode('utf-8'), timeout=timeout)
        except subprocess.TimeoutExpired:
            while True:
                if interrupts == INTERRUPTS_MOST:
                    proc.kill()
                    proc.communicate()
                    return None, '', None, interrupts
                proc.send_signal(signal.SIGINT)
                interrupts += 1
                try:
                    out, err = proc.communicate(timeout=INTERRUPT_WAIT)
                    break
                except subprocess.TimeoutExpired:
                    continue
    return out.decode('utf-8', 'replace'), err.decode('utf-8', 'replace'), proc.returncode, interrupts


def failure(out, err, status, interrupts, hang_fails=False):
    """The kind of failure a session's run shows, or None.  With
    `hang_fails`, a session that ended only at an interrupt failed too."""
    if out is None:
        return 'no end within %d s, nor at %d interrupts' % (TIMEOUT, interrupts)
    if hang_fails and interrupts:
        return 'no end within the time limit (ended at an interrupt)'
    if re.search(r'^SYSTEM ERROR$', out, re.M):
        loc = re.search(r'^Location: .*$', out, re.M)
        return 'SYSTEM ERROR ' + (loc.group(0) if loc else '')
    # The first line of every session is the clear workspace's.
    if 'CLEAR WS' in out.split('\n', 1)[-1]:
        return 'workspace cleared'
    if status != 0:
        return 'exit status %d' % status
    if err.strip():
        return 'error stream: ' + err.strip().split('\n')[0][:200]
    if not out.rsplit('KEPT:', 1)[-1].startswith('1'):
        return 'kept value lost'
    return None


def kind_of(reason):
    """What two failures must share to count as the same while reducing."""
    if reason is None or reason.startswith('error stream'):
        return reason and 'error stream'
    return reason


def reduce_session(engine, size, pre, body, reason, render_session=render, timeout=TIMEOUT, hang_fails=False):
    """Drops lines, in chunks and then one by one, while the session still
    fails the same way."""
    want = kind_of(reason)

    def fails(b):
        run = run_engine(engine, size, render_session(pre, b), timeout)
        return kind_of(failure(*run, hang_fails=hang_fails)) == want

    chunk = max(1, len(body) // 2)
    while chunk >= 1:
        i = 0
        while i < len(body):
            trial = body[:i] + body[i + chunk:]
            if trial and fails(trial):
                body = trial
            else:
                i += chunk
        chunk //= 2
    return body


def check_session(args, seed):
    gen = Gen(seed, args.sizes)
    pre, body = gen.session(args.lines)
    text = render(pre, body)
    lines = text.count('\n')
    run = run_engine(args.engine, gen.size, text)
    reason = failure(*run)
    if reason is None:
        return seed, lines, 'interrupted' if run[3] else None
    if not args.no_reduce:
        print('seed %d fails (%s); reducing' % (seed, reason), file=sys.stderr, flush=True)
        body = reduce_session(args.engine, gen.size, pre, body, reason)
        text = render(pre, body)
    out, err, _, _ = run_engine(args.engine, gen.size, text)
    return seed, lines, 'seed %d, %d KB: %s\n--- session (-wssize %d)\n%s--- output\n%s%s\n' % (
        seed, gen.size, reason, gen.size, text, out, err)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--engine', required=True)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--sessions', type=int, default=100)
    ap.add_argument('--lines', type=int, default=300, help='random lines in each session')
    ap.add_argument('--sizes', default=DEFAULT_SIZES, help='workspace sizes in KB, one picked per session')
    ap.add_argument('--jobs', type=int, default=3)
    ap.add_argument('--out', help='file to which the reduced failing sessions are appended')
    ap.add_argument('--no-reduce', action='store_true', help='report failing sessions as they are')
    ap.add_argument('--show', action='store_true', help='print the first session and stop')
    args = ap.parse_args()
    args.engine = os.path.abspath(args.engine)
    args.sizes = [int(s) for s in args.sizes.split(',')]
    if args.show:
        gen = Gen(args.seed * 100000, args.sizes)
        print('⍝ -wssize %d' % gen.size)
        print(render(*gen.session(args.lines)), end='')
        return 0
    seeds = [args.seed * 100000 + i for i in range(args.sessions)]
    found = []
    total_lines = 0
    interrupted = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for seed, lines, report in pool.map(lambda s: check_session(args, s), seeds):
            total_lines += lines
            if report == 'interrupted':
                interrupted += 1
            elif report:
                found.append(report)
                print(report, flush=True)
    if args.out and found:
        with open(args.out, 'a') as f:
            f.write('\n'.join(found))
    print('%d sessions, %d lines, sizes %s KB: %d failed, %d ended a loop at an interrupt' % (
        len(seeds), total_lines, ','.join(str(s) for s in args.sizes), len(found), interrupted))
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
