#!/usr/bin/env python3
"""Session fuzzer: short random sessions over the whole language and the
commands that act on the state indicator.

Each session keeps a value aside (WORK), then types lines drawn from a
grammar: primitives with axes and operators, defined functions with
control structures, labels, traps (:Try over several lines and on one
line, ⎕ERX, ⎕EA, ⎕EC, ⍎), recursion that runs out of room or of uses,
evaluated input, functions defined and edited with the ∇ editor and ⎕FX
while suspended, a class whose method is suspended and then redefined,
the names of functions that may be suspended shadowed by an argument, a
local, a label or a method, and the system commands )RESET, )SIC, )GROUP, )ERASE, )SAVE and )LOAD
(on the session's own folder).  A session fails on a signal or a status
other than 0, SYSTEM ERROR, a cleared workspace, a sanitizer's report, no
end within the time limit (a hang), or WORK lost at the end.  Failing
sessions are printed with their seed and workspace size, reduced to the
lines that still fail unless --no-reduce.  The same seed gives the same
sessions.

    scripts/fuzz_session.py --engine build/bin/kova64_server --seed 1 \\
        --sessions 300 [--lines 25] [--sizes 200,512,2048] [--jobs 2]

The session count may also come from KOVA_FUZZ_SESSIONS (for long runs by
hand, with the suite's own command line).
"""

import argparse
import concurrent.futures
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fuzz_si  # noqa: E402  (the engine runner, the failure test and the reducer)

# A session that has not ended in this many seconds hangs: a short session
# ends in well under a second.
TIMEOUT = 60
DEFAULT_SIZES = '200,512,2048'

KEEP = "WORK←'precious' (⍳100)"
# fuzz_si's failure test reads the figure after the last "KEPT:".
KEEP_CHECK = "'KEPT:',⍕(,2)≡⍴WORK"
# Lines that leave whatever a session is in (a definition, a class, input,
# suspensions) before the check, twice over for input that reads a line.
CLOSING = ['→', '∇', '}', ')RESET', '→', '∇', '}', ')RESET']

FUNCTIONS = [
    ["R←IFS N", ":If N>0", "R←N÷N-1", ":Else", "R←1÷0", ":EndIf"],
    ["R←TRY N", "R←0", ":Try", "R←⍎N", ":CatchAll", "R←⎕ET", ":EndTry"],
    ["R←TRY1 N", "R←0", ":Try ⋄ R←1÷N ⋄ :CatchAll ⋄ R←¯1 ⋄ :EndTry"],
    ["R←TRX N", ":Try ⋄ ⍎N ⋄ :EndTry", "R←1"],
    ["R←FOR N;I", "R←0", ":For I :In ⍳N", "R←R+I", ":If I=3", "R←R÷0", ":EndIf", ":EndFor"],
    ["R←WHL N", "R←0", ":While R<N", "R←R+1", ":If R=2 ⋄ :Continue ⋄ :EndIf", "Q←⍎'Z[1E10]'", ":EndWhile"],
    ["R←LB N", "L1:R←N", "→(N>0)/L2", "R←Pow", "L2:R←N-1"],
    ["R←ERX N", "⎕ERX 4", "R←1÷N", "→0", "R←¯3"],
    ["R←REC N", "R←REC N-1"],
    ["R←DEEP N", "→(N≤0)/0", "R←DEEP N-1", "R←N"],
    ["R←FILL N;T", "T←(⌊N×⎕WA)⍴1.5", "R←⍴T"],
    ["R←(FN OP GN) N", "R←0", "R←(FN N) GN N", "L9:"],
    ["R←(FN MOP) N", "R←FN¨N"],
    ["R←A DY N", "R←A+N", "R←R÷A-1"],
    ["R←INP", "R←⎕"],
    # Another function's name shadowed while it may be suspended: by an
    # argument, a local and a label.
    ["R←SHA IFS", "R←IFS÷0"],
    ["R←SHL;TRY", "TRY←7", "R←TRY÷0"],
    ["R←SHB", "IFS:R←1÷0"],
]

NAMES = ['IFS', 'TRY', 'TRY1', 'TRX', 'FOR', 'WHL', 'LB', 'ERX', 'REC', 'DEEP', 'FILL', 'OP', 'MOP', 'DY', 'INP', 'SHA', 'SHL', 'SHB']

CALLS = [
    "IFS 1", "IFS 0", "TRY '1÷0'", "TRY 'Z'", "TRY '→'", "TRY1 0", "TRY1 2", "TRX 'Z'", "TRX '1'",
    "FOR 5", "FOR 2", "WHL 4", "LB 1", "LB 0", "ERX 0", "ERX 2", "REC 1", "DEEP 30", "DEEP 2000",
    "FILL 0.3", "FILL 0.9", "FILL 2", "+ OP - 3", "÷ OP × 0", "IFS OP IFS 0", "- MOP 1 2 3",
    "IFS MOP 1 0", "2 DY 3", "1 DY 1", "INP", "SHA 3", "SHL", "SHB",
]

PRIMITIVES = [
    "+/[1] 2 3⍴⍳6", "⌽[1] 3 2⍴⍳6", "↑⍀⍳5", "÷\\⍳6", "-\\⍳6", ",\\⍳4", "∘.×⍨⍳4", "+.×⍨2 2⍴⍳4",
    "{⍺+⍵}/⍳5", "⍋3 1 2", "⍒'abc'", "1E18⍴1 0", "(⍳3)[4]", "1÷0", "⍴⍴⍬", "2 3⍴⊂⍬", "≡⊂⊂1", "⊃⍬",
    "0⍴⊂⍬", "⍎'Z'", "⍎'⍳3'", "X←(⌊⎕WA÷20)⍴1.5", "X←(⌊⎕WA÷4)⍴'x'", "⎕EX 'X'", "↑(⍳3)(⍳4)", "⊂[1] 2 2⍴⍳4",
    "2 3 4⍉⍳2 3 4", "1 0 1/[1] 3 2⍴⍳6", "(2 2⍴⍳4)[;1]", "M←3 3⍴⍳9 ⋄ M[2;]←0 ⋄ M", "Y←⍳5 ⋄ Y[6]←1",
    "∪1 2 2 3", "1 2∊2", "10⊥1 2 3", "2 2 2⊤7", "⌹2 2⍴1 2 3 4", "⌹2 2⍴0", "⍕1E133", "¯1*0.5",
    "{⍺⍺ ⍵}", "⊂¯1 * {⍺⍺ ⍵} 1E133", "⎕UCS 2", "⍥,⎕UCS 2", "⍴⎕SI", "⎕LC", "⎕WA>0", "⍴⎕NL 3",
]

SI_LINES = [
    "→", "→", "→⎕LC", "→0", "→1", "→2", "→⍬", ")SIC", ")SIC 1", ")RESET", ")RESET 1", ")RESET 2",
    ")SI", ")SINL", ")SIS", "⍎'→'", "⍎')SIC'", "⍎')RESET 1'", "'0' ⎕EA '→'", "⎕EC '→1'",
]

COMMANDS = [
    ")GROUP GR IFS X", ")GROUP GR", ")GROUP L1 Q", ")GROUP WORKS A B", ")GRP GR", ")GRPS",
    ")ERASE X", ")ERASE GR", ")ERASE IFS", ")SAVE ./w1", ")SAVE ./w2", ")LOAD ./w1", ")LOAD ./w2",
    ")FNS", ")VARS", "⎕CALL 1", "⎕EX 'IFS'",
]

# Commands typed while a definition is open (a branch typed there would be
# a line of the function, and a loop when it runs).
EDITOR_COMMANDS = [")SIC", ")RESET", ")RESET 1", ")SI", ")GROUP GR IFS X", ")GRPS", ")SAVE ./w1"]

CLASS_LINES = [
    ["∇Sh {", "∇R←Area", "R←1÷0", "∇", "}"],
    ["∇Sh {", "∇R←Area", "R←2", "∇", "∇R←Side", "R←Area", "∇", "}"],
    # a method with a function's name
    ["∇Sh {", "∇R←IFS N", "R←N÷0", "∇", "}"],
]
CLASS_USES = ["(⎕NEW 'Sh').Area", "O←⎕NEW 'Sh'", "O.Area", "O.Side", "(⎕NEW 'Sh').Side", "O.IFS 1"]


quote = fuzz_si.quote


def fx_line(lines):
    return '⎕FX ' + ' '.join(quote(line) for line in lines)


class Gen(fuzz_si.Gen):
    """Random session generator over the earlier one's seeded stream."""

    def call(self):
        c = self.pick(CALLS)
        form = self.r.randrange(9)
        if form == 0:
            return '1+' + c
        if form == 1:
            return '⍎' + quote(c)
        if form == 2:
            return "'0' ⎕EA " + quote(c)
        if form == 3:
            return '⎕EC ' + quote(c)
        if form == 4:
            return 'C←⎕ ⋄ 1'
        if form == 5:
            return c + ' ⋄ ' + self.pick(CALLS)
        return c

    def editor(self):
        """A definition in the ∇ editor, with a command or an error typed
        while it is open."""
        name = self.pick(['G', 'IFS', 'REC', 'LB'])
        lines = ['∇' + ('R←' + name + ' N' if name == 'G' else name)]
        for _ in range(self.r.randrange(3)):
            lines.append(self.pick(['R←N+1', '[⎕]', '[1] R←N×2', '[∆1]', 'L3:R←N', ':If N ⋄ R←0 ⋄ :EndIf']))
        if self.r.randrange(3) == 0:
            lines.append(self.pick(EDITOR_COMMANDS))
        lines.append(self.pick(['∇', '∇', '⍫', '[→]']))
        return lines

    def lines(self):
        k = self.r.randrange(20)
        if k < 6:
            return [self.call()]
        if k < 10:
            return [self.pick(PRIMITIVES)]
        if k < 13:
            return [self.pick(SI_LINES)]
        if k < 15:
            return [self.pick(COMMANDS)]
        if k == 15:
            return self.editor()
        if k == 16:
            return self.pick(CLASS_LINES) + [self.pick(CLASS_USES)]
        if k == 17:
            # the class defined again while a method may be suspended
            return ["∇Sh {", "∇R←Area", self.pick(EDITOR_COMMANDS + ['R←3', '⎕WA>0']), self.pick(['∇', '}']), '}']
        if k == 18:
            return [fx_line(self.pick(FUNCTIONS))]
        return [self.pick(['⎕', '⍞', 'Q←⍞ ⋄ Q', '⎕STOP', '1 ⎕STOP ' + quote(self.pick(NAMES))])]

    def session(self, count):
        pre = [KEEP] + [fx_line(f) for f in FUNCTIONS]
        body = []
        while len(body) < count:
            body += self.lines()
        return pre, body


def render(pre, body):
    return '\n'.join(pre + body + CLOSING + [KEEP_CHECK, ')SIC', KEEP_CHECK]) + '\n'


def check_session(args, seed):
    gen = Gen(seed, args.sizes)
    pre, body = gen.session(args.lines)
    run = fuzz_si.run_engine(args.engine, gen.size, render(pre, body), TIMEOUT)
    reason = fuzz_si.failure(*run, hang_fails=True)
    if reason is None:
        return None
    if not args.no_reduce:
        body = fuzz_si.reduce_session(args.engine, gen.size, pre, body, reason, render, TIMEOUT, True)
    text = render(pre, body)
    out, err, _, _ = fuzz_si.run_engine(args.engine, gen.size, text, TIMEOUT)
    return 'seed %d, %d KB: %s\n--- session (-wssize %d)\n%s--- output\n%s%s\n' % (
        seed, gen.size, reason, gen.size, text, out, err)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--engine', required=True)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--sessions', type=int, default=300)
    ap.add_argument('--lines', type=int, default=25, help='generated lines in each session')
    ap.add_argument('--sizes', default=DEFAULT_SIZES, help='workspace sizes in KB, one picked per session')
    ap.add_argument('--jobs', type=int, default=2)
    ap.add_argument('--no-reduce', action='store_true', help='report failing sessions as they are')
    ap.add_argument('--show', type=int, metavar='SEED', help='print the session of SEED and stop')
    args = ap.parse_args()
    args.engine = os.path.abspath(args.engine)
    args.sizes = [int(s) for s in args.sizes.split(',')]
    sessions = int(os.environ.get('KOVA_FUZZ_SESSIONS', args.sessions))
    if args.show is not None:
        gen = Gen(args.show, args.sizes)
        print('⍝ -wssize %d' % gen.size)
        print(render(*gen.session(args.lines)), end='')
        return 0
    seeds = [args.seed * 100000 + i for i in range(sessions)]
    found = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for report in pool.map(lambda s: check_session(args, s), seeds):
            if report:
                found += 1
                print(report, flush=True)
    print('%d sessions of %d lines, sizes %s KB: %d failed' % (
        len(seeds), args.lines, ','.join(str(s) for s in args.sizes), found))
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
