#!/usr/bin/env python3
"""Differential tester: random sessions run by two engines, outputs compared.

Generates random APL sessions (expressions over Boolean, character, integer,
float, nested and mixed arrays of sizes around word and block edges, and
small defined functions with loops, branch idioms, recursion and errors;
functions called again and again whose lines' constants are changed in local
copies, redefined, erased, stopped, traced and resumed while suspended,
recursions that shadow names or run out of workspace; values grown or changed
in place while other names hold them; searches on nested items near-equal
within the tolerance and on simple vectors around the sizes where a search
changes its method, under tolerances too large for its buckets, and of
references; hundreds to thousands of names of one first letter, short and
long, made, localised, erased, made again, saved, loaded and copied, and
up to a small symbol table's edge; searches and deals in a workspace filled
but for a little room; V[I]←X with shared, repeated and bad indices; recursions that
fail at some depth; niladic, dyadic, bodiless and operator calls whose first
line fails, stops or is redefined while suspended; branches to one constant
and to what only looks like one),
runs each through a reference engine and the engine under test as piped
sessions, each in a folder of its own that is its workspace library, and
reports every case whose output differs, reduced to a short session that
still shows the difference.  The same seed gives the same
sessions.

    scripts/fuzz_diff.py --ref OLD/kova64_server --new build/bin/kova64_server \
        --seed 1 --sessions 200 [--jobs 3] [--out findings.txt] [--focus search]
"""

import argparse
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile

PROMPT = '      '
TIMEOUT = 20
SLOW_TIMEOUT = 120
SLOW = 'slow'
EDGE_SIZES = [0, 1, 7, 8, 31, 32, 63, 64, 65, 127, 128, 129, 1000, 5000]
SMALL_SIZES = [0, 1, 2, 3, 7, 8, 9]

SCALAR_DYADIC = list('+-×÷⌈⌊|*⍟○!∧∨⍲⍱<≤=≥>≠')
CHEAP_DYADIC = list('+-×⌈⌊|∧∨<≤=≥>≠')
SCALAR_MONADIC = list('+-×÷⌈⌊|~')
MATH_MONADIC = list('*⍟○!')
STRUCT_MONADIC = ['⍴', ',', '⌽', '⊖', '⍉', '↑', '⊂', '⊃', '∪', '⍋', '⍒', '⍳',
                  '≡', '∊', '⍕', '⍪']
STRUCT_DYADIC = ['⍴', ',', '⍪', '⌽', '⊖', '↑', '↓', '/', '\\', '⌿', '⍀', '⍳',
                 '∊', '≡', '∪', '∩', '~', '⊤', '⊥', '⍷', '⊂', '⌷', '⊣', '⊢',
                 '⍉', '⊃']
REDUCE_FNS = list('+-×⌈⌊∧∨<≤=≥>≠') + ['÷', '|']
# constants written in a function's lines, to be changed in the copies made of them
CONSTANTS = ['1 2 3', "'abc'", '1.5 2.5', '(1 2)(3 4)', '0 1 0 1', "'a'", '5', '2.5', '⍬', "''", "'ab' 'cd'",
             "1 'a' 2", '4611686018427387904 1', '1 (2 3)', '7 8 9 10 11 12 13 14 15']
# items equal within the tolerance or not, of every type, length and depth
ITEM_POOL = ['(1 2 3)', '(1 2 3×1+1E¯14)', '(1 2 3×1+1E¯11)', '(1 2 3.5)', "'abc'", "(,'a')", "'a'", '1',
             '1.00000000000001', '1.5', '(⊂1 2)', '(1 (2 3))', '⍬', "''", '(⍳20)', '((⍳20)×1+1E¯14)', '(⍳100)',
             "(100⍴'ab')", "((99⍴'ab'),'c')", '(2 2⍴1 2 3 4)', '(1 2 3 4)', '(0⍴⊂1 2)', '(9007199254740993 1)',
             '(9007199254740992 1)', '(¯1 0)', '(0 ¯1)', '(⊂⊂1)', '((1 2)(3 4))', '((1 2)(3 4×1+1E¯14))',
             "(1 'a')", '(1E¯300 0)', '(0 0)']
# short simple items of every storage type, at the lengths and magnitudes where their keeping changes
SHORT_ITEM_POOL = ['(1 2)', '(1 2+0.0)', '(1 2×1+1E¯14)', '(0+1=1 0 1)', '(1=1 0 1)', '(1 0 1)', '(1 0 1.0)',
                   "'0123456789abcdef'", "'0123456789abcdefg'", "'0123456789abcdeg'", "'abcdefghijklmno'",
                   '(3⍴127)', '(3⍴128)', '(3⍴¯128)', '(3⍴¯129)', '(5⍴127)', '(5⍴128)', '(9⍴127)', '(9⍴128)', '(16⍴¯128)',
                   '(17⍴1)', '(16⍴1)', '(4⍴32767)', '(4⍴32768)', '(4⍴¯32768)', '(4⍴¯32769)', '(5⍴32767)',
                   '(3⍴2147483647)', '(3⍴2147483648)', '(3⍴¯2147483648)', '(3⍴¯2147483649)', '(4⍴¯2147483648)',
                   '(4611686018427387904 1)', '(4611686018427387905 1)', '(9223372036854775807 ¯9223372036854775807)',
                   '5', '(,5)', '5.0', '(,5.0)', "'a'", "(,'a')", '97', '(97 98)', "'ab'", "(¯1↓'ab',⎕UCS 9000)",
                   "(⎕UCS 9000 97)", '(0 0)', '(0 0.0)', '(1E¯300 0)', '(¯0.0 0)', '(1 (2 3))', '(⊂1 2)', '⍬', "''"]
# lengths about the edges where a search changes its method or its table's size
SEARCH_SIZES = [0, 1, 2, 3, 5, 8, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 69, 70, 71, 127, 128, 129,
                199, 200, 201, 255, 256, 257, 1000, 1023, 1024, 1025, 2047, 2048, 2049, 4095, 4096, 4097,
                16384, 65535, 65536, 65537]
# numbers, strings and names in the forms a line's scan tells apart
LEXICAL_FORMS = ['1E3', '1e3', '.5', '5.', '¯.5', '1E¯2', '0.0', '00012', '1.50', '1E+3', '¯0', '9223372036854775808',
                 "'it''s'", "''''", "'⍝'", '⍬', '(1)', '((2))', '1 2 ⍝ note', 'A←3 ⋄ A', '⎕IO', '⎕CT',
                 '¯9223372036854775808', '1E308×10', '.1+.2', '2 .5', '1.5E2', '0E0', '123456789012345678901234',
                 "'a' 'b'", "'ab''cd'", 'A B←1 2', '1 2 3[2]', "'abc'[1 2]", '⍳2 3', '1 ¯2 3', '1¯2', '1..2']
# integers and Booleans at the edges of the integers and of their products
PAIR_VALUES = ['0', '1', '¯1', '2', '7', '¯7', '9223372036854775807', '¯9223372036854775807', '4611686018427387904',
               '3037000500', '¯3037000500', '2147483648', '63', '64', '(1=1)', '(0=1)', '12', '¯12']
CTS = ['0', '1E¯13', '1E¯10', '1E¯14', '1E¯13']
# tolerances about and above the largest the float tables' buckets serve
WIDE_CTS = ['0.1', '0.124', '0.125', '0.13', '0.2', '0.3', '0.5', '0.75', '0.9', '1-2*¯40', '1E¯5']
# stems of names, which with the numbers after them fall either side of the 7 characters a short name
# holds, share a first letter, or reach the longest name
NAME_STEMS = ['P', 'PQ', 'PQRST', 'PQRSTU', 'PQRSTUV', 'PQRSTUVW', 'P∆', 'P_Q', '⍙P', 'p', 'PQRSTUVWXYZ',
              'PQRSTUVWXYZABCDEFGHIJKLMNO', 'Q', 'QUUX']
NAME_COUNTS = [1, 26, 27, 28, 100, 300, 700, 1000, 1500, 3000, 10000]
# bytes left free beside a search by a variable that fills the rest of the workspace
ROOM = [0, 64, 512, 2048, 8192, 32768, 131072, 524288, 2097152]
# a digest of a result: shape, depth, type, sum and a weighted sum of its display
SUM_LINES = ['∇R←SUM X;T', 'R←(⍴X)(≡X)(⎕DR X)', ':If (1≥|≡X)∧(⎕DR X)∊1 2 3 ⋄ R←R,⊂+/,X ⋄ :EndIf',
             'T←,⍕X ⋄ R←R,(⍴T),+/(⎕UCS T)×⍳⍴T', '∇']
# the session's own folder is its workspace library, and no preference file is read
ENGINE_OPTIONS = ['-preferences', '/dev/null', '-xrm', '*library10: .', '-stdin', '-stdout']
# the time stamps that saving, loading and copying a workspace print
TIME_STAMP = re.compile(r'\d{4}-\d\d-\d\d \d{1,2}\.\d\d\.\d\d')


def run_engine(engine, text, timeout=TIMEOUT):
    """Feed TEXT to ENGINE as a piped session in an empty folder."""
    with tempfile.TemporaryDirectory() as folder:
        try:
            done = subprocess.run([engine] + ENGINE_OPTIONS,
                                  input=text.encode('utf-8'), cwd=folder,
                                  capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
    # the session may or may not trim the blanks that end a line of a long display
    out = '\n'.join(TIME_STAMP.sub('<time>', line.rstrip(' '))
                    for line in done.stdout.decode('utf-8', 'replace').split('\n'))
    return out + ('\n<exit status %d>' % done.returncode if done.returncode else '')


class Gen:
    """Random session generator; every choice comes from one seeded stream."""

    def __init__(self, seed):
        self.seed = seed
        self.r = random.Random(seed)
        self.names = []

    def pick(self, seq):
        return self.r.choice(seq)

    def chance(self, p):
        return self.r.random() < p

    # ---- data --------------------------------------------------------
    def num(self):
        k = self.r.randrange(12)
        if k < 6:
            return str(self.r.randrange(-9, 20)).replace('-', '¯')
        if k < 8:
            return self.pick(['0', '1', '2', '¯1', '0.5', '1.5', '¯2.25', '1E¯14', '3E9'])
        if k < 10:
            return self.pick(['4611686018427387904', '9223372036854775807', '¯9223372036854775807',
                              '4611686018427387903', '1E300', '2147483648', '0.1'])
        return str(self.r.randrange(0, 3))

    def data_lines(self, big):
        """Assignments of the session's variables; returns the lines."""
        lines = ['⎕RL←%d' % self.r.randrange(1, 2**31 - 2)]
        # most vectors share one of two lengths so that pairs of them conform
        sizes = EDGE_SIZES if big else SMALL_SIZES
        sizes = [self.pick(sizes), self.pick(sizes), self.pick(sizes)] + [0, 1]
        sizes = sizes[:2] * 3 + sizes[2:]
        self.names = []
        self.by_length = {}
        self.arrays = []
        for kind in 'BICFNMLQ':
            for _ in range(2):
                n = self.pick(sizes)
                name = '%s%d' % (kind, len(self.names))
                lines.append('%s←%s' % (name, self.vector(kind, n)))
                self.names.append(name)
                self.by_length.setdefault(n, []).append(name)
        for _ in range(3):
            kind = self.pick('BICFN')
            rows = self.pick([0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 63, 64, 65, 128, 130, 700] if big else [0, 1, 2, 3])
            cols = self.pick([0, 1, 3, 4, 8, 16, 17, 31, 33, 64, 65, 129, 192, 200, 800] if big else [0, 1, 2, 4])
            name = 'X%d' % len(self.names)
            lines.append('%s←%d %d⍴%s' % (name, rows, cols, self.vector(kind, max(1, rows * cols))))
            self.names.append(name)
            self.arrays.append(name)
        kind = self.pick('BICFN')
        shape = [self.pick([1, 2, 3, 4, 5, 16, 17] if big else [0, 1, 2, 3]) for _ in range(3)]
        name = 'Y%d' % len(self.names)
        lines.append('%s←%s⍴%s' % (name, ' '.join(map(str, shape)), self.vector(kind, shape[0] * shape[1] * shape[2] or 1)))
        self.names.append(name)
        self.arrays.append(name)
        for _ in range(2):
            name = 'S%d' % len(self.names)
            lines.append('%s←%s' % (name, self.pick([self.num(), "'a'", "' '", '1=1', '⊂1 2', '⍬', "''"])))
            self.names.append(name)
        return lines

    def vector(self, kind, n):
        if kind == 'B':
            p = self.pick([2, 2, 3, 5, 50])
            return '0=?%d⍴%d' % (n, p) if p != 2 else '1=?%d⍴2' % n
        if kind == 'I':
            return '(?%d⍴%d)-%d' % (n, self.pick([2, 10, 1000, 100000]), self.pick([0, 1, 5, 500]))
        if kind == 'C':
            alphabet = self.pick(["abcXYZ ,.01", "ab", "a⍴ä∊z"])
            return "'%s'[?%d⍴%d]" % (alphabet, n, len(alphabet))
        if kind == 'F':
            if self.chance(0.3):
                # values a tolerance apart, for tolerant searches and comparisons
                return '((?%d⍴50)÷%s)×1+(?%d⍴3)×%s' % (n, self.pick(['7', '¯7', '7×(1 ¯1)[?%d⍴2]' % n]), n,
                                                    self.pick(['1E¯14', '1E¯13', '1E¯11', '¯1E¯13']))
            return '(?%d⍴1000)÷%s' % (n, self.pick(['7', '4', '3.5', '¯8', '1E10']))
        if kind == 'N':
            return '%d⍴%s' % (n, self.pick(["(1 2)(3 4 5)", "'ab' 'c' (⊂1 2)", "(⍳3)(2 2⍴⍳4)'x'",
                                              "(⊂⍬)", "(1 2)(1.5 2)", "1 (1 2)"]))
        if kind == 'M':
            return '%d⍴%s' % (n, self.pick(["1 'a' 2.5", "'ab' 3", "0 1 (0 1)", "1.5 'x' ¯3"]))
        if kind == 'L':
            # integers that leave the integers when summed, multiplied or negated
            edge = self.pick([1, 7, 63, 64, 65, 128, n])
            big = self.pick(['4611686018427387904', '9223372036854775807', '¯9223372036854775807',
                             '3037000500', '¯4611686018427387904'])
            return '((%d⍴1)+%d⍴%s)×%d≥⍳%d' % (n, n, big, edge, n) if n else '⍬'
        if kind == 'Q':
            return '%d⍴%s' % (n, self.pick(['0 1', '1 0 0', '¯1 1', '1 ¯1 2', '0.5 1', '1']))
        raise ValueError(kind)

    # ---- expressions ------------------------------------------------
    def leaf(self):
        k = self.r.randrange(10)
        if k < 6 and self.names:
            return self.pick(self.names)
        if k < 8:
            return self.num()
        if k < 9:
            return ' '.join(self.num() for _ in range(self.r.randrange(2, 5)))
        if k < 10 and self.chance(0.5):
            return '(%s⍴%s)' % (self.pick(['1', '1 1', '1 1 1', '⍬']), self.num())
        return self.pick(["'abc'", '⍬', "''", "'x'", '(⍳0)', '(0⍴⊂1 2)'])

    def expr(self, depth):
        if depth <= 0 or self.chance(0.25):
            return self.leaf()
        k = self.r.randrange(20)
        if k < 4:
            return '%s %s %s' % (self.arg(depth - 1), self.pick(SCALAR_DYADIC), self.expr(depth - 1))
        if k < 6:
            return '%s%s' % (self.pick(SCALAR_MONADIC + MATH_MONADIC), self.expr(depth - 1))
        if k < 9:
            return '%s%s' % (self.pick(STRUCT_MONADIC), self.expr(depth - 1))
        if k < 12:
            return '%s %s %s' % (self.arg(depth - 1), self.pick(STRUCT_DYADIC), self.expr(depth - 1))
        if k < 14:
            # a catenate scan grows as the square of the length: reduce only
            f = self.pick(REDUCE_FNS + [','])
            op = self.pick(['/', '⌿'] if f == ',' else ['/', '\\', '⌿', '⍀', '/', '\\'])
            axis = '[%d]' % self.r.randrange(0, 3) if self.chance(0.15) else ''
            win = self.arg(depth - 1) + ' ' if self.chance(0.15) else ''
            return '%s%s%s%s %s' % (win, f, op, axis, self.expr(depth - 1))
        if k < 15:
            return '%s ∘.%s %s' % (self.arg(depth - 1), self.pick(CHEAP_DYADIC + ['=', ',']), self.expr(depth - 1))
        if k < 16:
            return '%s %s.%s %s' % (self.arg(depth - 1), self.pick('+∧∨⌈⌊×'), self.pick('×=∧+≠⌊'),
                                    self.expr(depth - 1))
        if k < 17:
            f = self.pick(SCALAR_MONADIC + STRUCT_MONADIC)
            if self.chance(0.5):
                return '%s%s¨%s' % (self.arg(depth - 1) + ' ' if self.chance(0.4) else '', f, self.expr(depth - 1))
            return '%s¨%s' % (f, self.expr(depth - 1))
        if k < 18:
            if self.chance(0.3):
                return '%s⍉%s' % (self.pick(['2 1', '1 1', '3 1 2', '2 1 3', '1 2 1', '1 3 2']), self.expr(depth - 1))
            return '(%s)[%s]' % (self.expr(depth - 1), self.index(depth - 1))
        if k < 19:
            ax = self.pick(['[1]', '[2]', '[0.5]', '[1.5]', '[3]'])
            return '%s %s%s %s' % (self.arg(depth - 1), self.pick([',', '⌽', '⊖', '↑', '↓', '/', '⍪']), ax,
                                   self.expr(depth - 1))
        return self.pick(['(⍳%s)' % self.pick(['0', '1', '7', '64', '65', '129']),
                          '(%s⍴%s)' % (self.pick(['63', '64', '65', '2 3', '0']), self.arg(depth - 1))])

    def arg(self, depth):
        e = self.expr(depth)
        return e if e in self.names or ' ' not in e and '(' not in e else '(%s)' % e

    def index(self, depth):
        k = self.r.randrange(4)
        if k == 0:
            return self.expr(depth)
        if k == 1:
            return '%s;%s' % (self.pick(['', '1', '2 1', '⍳2']), self.pick(['', '1', '⍳3', '0']))
        if k == 2:
            return self.pick(['1', '0', '64', '65', '1000', '⍳64', '⌽⍳7', '¯1', '1.5', '%d+⍳%d' % (
                self.r.randrange(0, 9), self.pick([1, 3, 15, 16, 17, 63, 64, 65, 129]))])
        return '?%s⍴%s' % (self.pick(['1', '7', '64', '65', '513']), self.pick(['1', '8', '64', '65', '1000']))

    def kernel_case(self):
        """One primitive on the session's arrays, pairs of vectors of one length."""
        n = self.pick(sorted(self.by_length))
        v = self.pick(self.by_length[n])
        w = self.pick(self.by_length[n])
        m = self.pick(self.arrays + [v])
        k = self.r.randrange(6)
        if k == 0:
            return 'SUM %s%s %s' % (self.pick(REDUCE_FNS), self.pick(['/', '\\', '⌿', '⍀']), self.pick([v, m]))
        if k == 1:
            return 'SUM %s %s %s' % (v, self.pick(SCALAR_DYADIC + ['⍳', '∊', '∪', '∩', '~', '/', '\\', '≡', ',', '⍷']), w)
        if k == 2:
            return 'SUM %s%s' % (self.pick(STRUCT_MONADIC + SCALAR_MONADIC + ['2 1⍉', '1 1⍉', '3 1 2⍉', '2 1 3⍉']), m)
        if k == 3:
            return 'SUM %s %s %s' % (self.pick(['1', '¯1', '7', '¯64', '65', '0', str(n), str(n + 1)]),
                                     self.pick(['⌽', '⊖', '↑', '↓', '/', '⌽[1]', '↑[1]']), self.pick([v, m]))
        if k == 4:
            return 'SUM %s[%s]' % (v, self.pick(['⍋%s' % v, '⍒%s' % w, '%d+⍳%d' % (self.r.randrange(0, 3), max(0, n - 3)),
                                               '⌽⍳%d' % n, '(⍳%d)⌊%d' % (n + 1, max(n, 1))]))
        return 'SUM (%s) %s %s' % (self.pick(['⍳%d' % n, '?%d⍴4' % n, '%d⍴0 1 1' % n, '%d⍴1 2 0' % n]),
                                   self.pick(['/', '⌿', '\\', '⌽', '⍳', '∊']), self.pick([v, m]))

    def case(self):
        if self.chance(0.35):
            return self.kernel_case()
        depth = self.r.randrange(1, 5)
        e = self.expr(depth)
        k = self.r.randrange(16)
        if k < 8:
            return 'SUM %s' % e
        if k < 10:
            return e if not self.big else 'SUM %s' % e
        if k < 11:
            return 'V←%s ⋄ SUM V' % e
        if k < 12:
            return "'''ERR''' ⎕EA '%s'" % e.replace("'", "''")
        if k < 13:
            # an error part way along a line of statements
            return 'A←%s ⋄ %s ⋄ SUM A' % (self.expr(1), e)
        if k < 14:
            v = self.pick(self.names)
            return 'V←%s ⋄ V[%s]←%s ⋄ SUM V' % (v, self.index(1), self.expr(1))
        if k < 15:
            v = self.pick(self.names)
            return 'V←%s ⋄ (%s V)←%s ⋄ SUM V' % (v, self.pick(['2↑', '¯1↑', '1↓', ',', '⌽', '1 0 1/']), self.expr(1))
        return "⍎'%s'" % e.replace("'", "''")

    def statement(self, fns):
        """Assignments and calls in the forms a line's parse treats apart."""
        e = self.expr(2)
        f = self.pick(fns)
        return self.pick(['A←B←%s ⋄ SUM A' % e, '(A B)←%s ⋄ SUM A' % e, 'A←%s ⋄ A←A%sA ⋄ SUM A' % (e, self.pick(SCALAR_DYADIC)),
                          'SUM %s¨%s' % (f, self.pick(['1 2 3', '⍳4', '0', '⍬'])), 'SUM (%s 3)+%s 2' % (f, f),
                          'SUM %s %s 2' % (f, f), 'A←1 ⋄ A←A+%s ⋄ A' % e, '⎕←%s' % e, 'A←%s ⋄ →0 ⋄ A' % e,
                          'SUM 3 %s 4' % f, 'SUM (%s) %s' % (e, f), '→(1=1)/1 ⋄ 1', 'SUM ((%s))' % e,
                          'SUM %s (%s) %s %s' % (self.num(), self.num(), self.num(), "'ab'")])

    # ---- defined functions ------------------------------------------
    def cond_branch(self, go, label):
        """A branch to LABEL taken exactly when GO (a Boolean expression) is 1."""
        forms = ['→%s×⍳%s' % (label, go), '→(%s)/%s' % (go, label), '→(%s)⌿%s' % (go, label),
                 '→(%s)⍴%s' % (go, label), '→(~%s)↓%s' % (go, label), '→(%s)↑%s' % (go, label),
                 '→((%s)/%s),0' % (go, label),
                 '→(,%s)/%s' % (go, label), '→(%s)/%s %s' % (go, label, label),
                 '→%s×⍳,%s' % (label, go), '→(1 1⍴%s)/%s' % (go, label), '→(0+%s)⍴%s' % (go, label),
                 '→(1.0×%s)⍴%s' % (go, label), '→%s[1+%s]' % ('0 %s' % label, go),
                 '→(%s)⍴%s⍴%s' % (go, self.pick(['1', '2']), label)]
        return self.pick(forms)

    def body_stmt(self):
        k = self.r.randrange(8)
        if k < 3:
            return 'R←R%s%s' % (self.pick(['+', '-', '×', '⌈', '+', ',']), self.pick(['I', '1', 'I×I', '2×I', 'Q']))
        if k < 4:
            return 'Q←%s' % self.pick(['I+Q', '|Q-I', 'Q×2', 'Q÷2', '-Q', 'Q⌊1E18×I', 'Q×4611686018427387904'])
        if k < 5:
            return 'T←%s' % self.expr(2)
        if k < 6:
            return 'R←R+%s' % self.pick(['+/⍳I', '⍴⍳I', '×/I⍴1', '≡R', 'I⊃⍳N+1', '(I⌊⍴V)↑V'])
        if k < 7:
            return self.pick(['R←R+1÷(I≠%d)' % self.r.randrange(0, 6), 'R←R+V[I]', 'R←R+V[I+%d]' % self.r.randrange(0, 3),
                              'R←R+Z', '⍎\'R←R+I\'', 'R←R+(I=%d)÷0' % self.r.randrange(0, 8)])
        return self.pick(['R←R+I×K', 'R←R,⍴R', 'R←1↓R,I', 'K←K×2', 'R←R+0.5'])

    def loop_fn(self, name):
        """A function of N looping by a branch idiom, a :For, a :While or a :Repeat."""
        k = self.r.randrange(5)
        head = '∇R←%s N;I;Q;T;K;V' % name
        lines = [head, 'R←0 ⋄ I←0 ⋄ Q←1 ⋄ K←%s ⋄ V←⍳N+2' % self.num()]
        body = [self.body_stmt() for _ in range(self.r.randrange(1, 4))]
        if k < 3:
            lines.append('TOP:→(I>2000)⍴0')
            lines.append('I←I+1')
            lines.extend(body)
            lines.append(self.cond_branch(self.pick(['I<N', '(I+1)≤N', 'N>I', '~I≥N']), 'TOP'))
            if self.chance(0.5):
                lines.append('→(%s)/0' % self.pick(['R>5', '0', '1', 'N=0']))
                lines.append('R←R,99')
        elif k < 4:
            lines.append(':For I :In %s' % self.pick(['⍳N', '⌽⍳N', '⍳N⌊100', '2×⍳N', '0.5×⍳N']))
            lines.extend(body)
            if self.chance(0.3):
                lines += [':If I=%d' % self.r.randrange(0, 5), ':Leave', ':EndIf']
            lines.append(':EndFor')
        else:
            lines.append(':While I<N⌊2000')
            lines.append('I←I+1')
            lines.extend(body)
            lines.append(':EndWhile')
        lines.append('∇')
        return lines

    def rec_fn(self, name):
        k = self.r.randrange(3)
        if k == 0:
            return ['∇R←%s N' % name, 'N←N⌊14', '→(N<2)⍴L1', 'R←(%s N-1)+%s N-2' % (name, name), '→0',
                    'L1:R←N%s' % self.pick(['', '÷N≠%d' % self.r.randrange(0, 2), '']), '∇']
        if k == 1:
            return ['∇R←%s N;⎕IO' % name, '⎕IO←2|N', 'R←⍳N>0', '→(N≤0)/0',
                    'R←R,%s N-1' % name, '∇']
        return ['∇R←%s N' % name, ':If N≤0', 'R←%s' % self.pick(['0', "'x'", '⍳0', '1÷N']), ':Else',
                'R←N+%s N-%s' % (name, self.pick(['1', '2'])), ':EndIf', '∇']

    # ---- calls, in-place values and searches ------------------------
    def uid(self, prefix):
        self.count = getattr(self, 'count', 0) + 1
        return '%s%d' % (prefix, self.count)

    def fx(self, lines):
        """A ⎕FX of LINES, each quoted."""
        return '⎕FX ' + ' '.join("'%s'" % l.replace("'", "''") for l in lines)

    def const(self):
        return self.pick(CONSTANTS)

    def stored(self):
        return self.pick(["I", "0.5", "'z'", "⊂I 1", "I×4611686018427387904", "¯1", "⊂'q'", "1E300"])

    def const_fn_case(self):
        """A function whose lines' constants are changed in local copies, called again and again."""
        name = self.uid('KC')
        c1, c2 = self.pick([c for c in CONSTANTS if c not in ('⍬', "''")]), self.const()
        first = self.pick(['A←,%s' % c1, 'A←B←,%s' % c1, '(A B)←(,%s)(%s)' % (c1, c2), 'A←,%s ⋄ G←A' % c1])
        change = self.pick(['A[⎕IO+(⍴A)|I]←%s' % self.stored(), 'A←A,%s' % self.stored(),
                            'A←%s,A' % self.stored(), 'A[⎕IO]←⊂A', 'A←A,A', '(1↑A)←%s' % self.stored()])
        other = self.pick(['B←%s' % c2, 'B←,%s ⋄ B[⎕IO]←%s' % (c2, self.stored()), 'B←%s ⋄ B←B,%s' % (c2, self.stored()),
                           'B←%s ⋄ B←B,B' % c2, 'B←%s' % c1])
        loop = self.pick([[':For I :In ⍳N', first, change, other, 'R←R,⊂A B', ':EndFor'],
                          ['I←0', 'L:→(I≥N)/0', 'I←I+1', first, change, other, 'R←R,⊂A B', '→L'],
                          ['I←0', ':While I<N', 'I←I+1', first, other, change, 'R←R,⊂B A', ':EndWhile']])
        lines = ['∇R←%s N;A;B;I' % name, 'R←⍬'] + loop + ['∇']
        calls = ['SUM %s 3' % name, 'SUM %s 3' % name, 'H←%s 2 ⋄ H[⎕IO]←⊂9 ⋄ SUM %s 2' % (name, name),
                 'SUM %s¨⍳3' % name, 'SUM (%s 1)(%s 1)' % (name, name), 'SUM G']
        lines += [self.pick(calls) for _ in range(self.r.randrange(2, 5))]
        if self.chance(0.5):
            # the constants of the old definition may still be held by values it returned
            lines += ['H←%s 2' % name,
                      self.pick([self.fx(['R←%s N' % name, 'R←%s' % c2, 'R←R,N']), "⎕EX '%s'" % name,
                                 self.fx(['R←%s N;A' % name, 'A←%s' % c1, 'A[⎕IO]←⊂N', 'R←A'])]),
                      'SUM H', 'SUM %s 2' % name, 'SUM H']
        return lines + [')SIC']

    def const_result_case(self):
        """A function whose result is a constant of its line; the caller changes what it got."""
        name = self.uid('KR')
        c = self.pick([c for c in CONSTANTS if c not in ('⍬', "''")])
        lines = ['∇R←%s' % name, self.pick(['R←%s' % c, 'R←,%s' % c, 'R←A←%s' % c, '→0 ⋄ R←0', 'R←%s ⋄ →0' % c]), '∇']
        x = self.stored().replace('I', '2')
        for _ in range(self.r.randrange(2, 6)):
            lines.append(self.pick(['A←%s ⋄ A←A,%s ⋄ SUM %s' % (name, x, name), 'A←%s ⋄ A[⎕IO]←%s ⋄ SUM %s' % (name, x, name),
                                    'A←%s ⋄ (1↑A)←%s ⋄ SUM %s' % (name, x, name), 'A←%s ⋄ A←A,A ⋄ SUM %s' % (name, name),
                                    'A←B←%s ⋄ B←B,%s ⋄ SUM A' % (name, x), 'SUM %s,%s' % (name, name),
                                    "A←⍎'%s' ⋄ A[⎕IO]←%s ⋄ SUM ⍎'%s'" % (c.replace("'", "''"), x, c.replace("'", "''")),
                                    'SUM A', 'SUM %s' % name]))
        if self.chance(0.5):
            loop = self.uid('KL')
            lines += ['∇R←%s N;I' % loop, 'R←%s' % name, ':For I :In ⍳N', self.pick(['R←R,I', 'R[⎕IO]←I', 'R←R,⊂R']),
                      ':EndFor', '∇', 'SUM %s 3' % loop, 'SUM %s' % name, 'SUM %s 2' % loop]
        return lines + [')SIC']

    def argument_case(self):
        """A function that changes its arguments, or returns them, while the caller's names hold them."""
        name = self.uid('AR')
        x = self.stored().replace('I', '2')
        body = self.r.sample(['N[⎕IO]←%s' % x, 'N←N,%s' % x, 'L←L,N', 'G[⎕IO]←%s' % x, 'G←G,%s' % x, '(1↑N)←%s' % x,
                              'R←N', 'N←⌽N'], self.r.randrange(1, 4))
        lines = ['∇R←L %s N' % name, 'R←0'] + body + ['R←R L N', '∇']
        v = self.pick(self.names + ['(%s)' % self.const()])
        for _ in range(self.r.randrange(2, 5)):
            lines.append(self.pick(['V←%s ⋄ SUM V %s V ⋄ SUM V' % (v, name), 'V←W←%s ⋄ SUM W %s V ⋄ SUM V W' % (v, name),
                                    'G←V←%s ⋄ SUM G %s V ⋄ SUM V G' % (v, name), 'G←%s ⋄ SUM G %s G ⋄ SUM G' % (v, name),
                                    'V←%s ⋄ A←V %s V ⋄ A[⎕IO]←⊂9 ⋄ SUM V A' % (v, name),
                                    'V←%s ⋄ SUM %s %s¨⊂V ⋄ SUM V' % (v, v, name)]))
        return lines + [')SIC']

    def lexical_case(self):
        """Values written in the forms a line's scan tells apart."""
        forms = LEXICAL_FORMS
        seps = ['', ' ', '  ']
        k = self.r.randrange(3)
        parts = [self.pick(forms) for _ in range(self.r.randrange(1, 4))]
        if k == 0:
            return ['SUM %s' % self.pick(seps).join('(%s)' % p for p in parts)]
        if k == 1:
            return ["⍎'%s'" % ('%s+%s' % (self.pick(forms), self.pick(forms))).replace("'", "''")]
        f = self.pick(SCALAR_DYADIC + [',', '⍴', '↑'])
        return ['%s%s%s%s%s' % (self.pick(forms), self.pick(seps), f, self.pick(seps), self.pick(forms))]

    def growth_case(self):
        """A value grown by one item or row a pass, changing type part way, with copies kept on the way."""
        name = self.uid('GR')
        init, op, item = self.pick([('⍬', ',', 'I'), ("''", ',', "'a'"), ('0 3⍴0', '⍪', 'I,I,I'), ("0 2⍴''", '⍪', "'ab'"),
                                    ('⍬', ',', '⊂I'), ('1 2', ',', 'I I'), ('⍬', ',', 'I×0.5'), ('0 3⍴0', '⍪', '1 3⍴I'),
                                    ('⍬', ',', '(I=K)⊃I 0.5'), ('⍬', ',', "(I=K)⊃I 'x'"), ('⍬', ',', '(I=K)⊃I (⊂I)'),
                                    ('⍬', ',', 'I×4611686018427387904×I=K'), ('⍬', '⍪', 'I'), ("''", ',', "(I=K)⊃'a' (⎕UCS 9000)")])
        keep = self.pick(['', ':If 0=I|K ⋄ S←R ⋄ :EndIf', 'S←R', ':If I=K ⋄ S←⊂R ⋄ :EndIf'])
        lines = ['∇R←%s N;I;S;K' % name, 'R←%s ⋄ S←0 ⋄ K←%d' % (init, self.pick([1, 7, 8, 63, 64, 65, 500])),
                 ':For I :In ⍳N', 'R←R%s%s' % (op, item)] + ([keep] if keep else []) + [':EndFor', 'R←R S', '∇']
        for _ in range(self.r.randrange(1, 4)):
            lines.append('SUM %s %s' % (name, self.pick(['1', '7', '8', '9', '63', '64', '65', '129', '1000', '5000'])))
        return lines

    def scalar_pair_case(self):
        """A scalar function between two integer or Boolean scalars, in the places of a statement such a pair takes."""
        def val():
            return self.pick(PAIR_VALUES + ['S', 'T', 'B', "'a'", '(,5)', '(⊂5)', '1.5', 'V[2]'])
        f, g = self.pick(SCALAR_DYADIC), self.pick(SCALAR_DYADIC)
        a, b, c = val(), val(), val()
        pair = '%s%s%s%s%s' % (a, self.pick(['', ' ']), f, self.pick(['', ' ']), b)
        form = self.pick(['%s', 'SUM %s', 'X←%s ⋄ SUM X', '%%s %s %s' % (g, c), '(%%s) %s %s' % (g, c), '%s %s (%%s)' % (c, g),
                          'V←⍳5 ⋄ V[%s]←0 ⋄ V', 'V←⍳5 ⋄ V[1]←%s ⋄ V', '(%s)⍴5', '÷%s', '%s ⋄ 1÷0', '%s 7', '%s,7', '%s/4',
                          '%s¨1 2', '%s.5', "⍎'%s'", '-%s', 'X←1 2 ⋄ (1↑X)←%s ⋄ X', '%s[1]', 'R←%s ⋄ R←R,R ⋄ SUM R'])
        text = form % pair
        lines = ['S←%s ⋄ T←%s ⋄ B←1=1 ⋄ V←5 6 7' % (self.pick(PAIR_VALUES), self.pick(PAIR_VALUES))]
        if self.chance(0.3):
            name = self.uid('PF')
            return lines + ['∇R←%s N;S;T' % name, 'S←N ⋄ T←%s' % self.pick(PAIR_VALUES), 'R←%s' % text.replace('1÷0', '0'),
                            'R←R,%s' % pair, '∇', 'SUM %s %s' % (name, self.pick(PAIR_VALUES)), ')SIC']
        return lines + [text]

    def token_case(self):
        """A short run of tokens, mostly not a statement: the error and its caret after constants, strands and parentheses."""
        tokens = ['1', '1 2 3', "'ab'", "'a'", '2.5', '⍬', 'QQ', 'S', 'V', '(', ')', '(', ')', '[', ']', ';', '←', '+', '⍴',
                  '/', '¨', '∘.', '.', '⋄', '⍝ c', '⎕IO', '÷', '0', '⎕', 'V[1]', '(1 2)', '¯']
        line = ''
        for _ in range(self.r.randrange(1, 8)):
            t = self.pick(tokens)
            line += self.pick(['', ' ']) + t
        line = line.lstrip(' )')
        return ['S←5 ⋄ V←1 2 3 ⋄ ⎕EX \'QQ\'', line or '1']

    def suspended_case(self):
        """A function stopped by an error, changed, erased or resumed while it waits."""
        name = self.uid('SU')
        c1, c2 = self.const(), self.const()
        lines = ['∇R←%s N;A' % name, 'A←%s' % c1, 'R←A,%s÷N' % self.pick(['', '1', 'N', '⊂N']), 'R←R,%s' % c2, '∇',
                 'SUM %s 1' % name, '%s 0' % name]
        for _ in range(self.r.randrange(1, 5)):
            lines.append(self.pick(['W←A', 'SUM W', 'SUM A', "⎕EX '%s'" % name, "⎕EX 'A'", '→⎕LC', 'N←1 ⋄ →⎕LC',
                                    self.fx(['R←%s N' % name, 'R←%s' % c2]), ')SI', '⎕LC', 'SUM %s 2' % name,
                                    '%s 0' % name, 'A←%s ⋄ N←2 ⋄ →⎕LC' % c2, '→⎕LC+1', '⎕NC \'%s\'' % name]))
        return lines + ['SUM %s 3' % name, ')SIC', 'SUM W', 'SUM %s 1' % name]

    def shadow_case(self):
        """Two functions calling each other, each reading the name the other one localises."""
        a, b = self.uid('SH'), self.uid('SH')
        bottom = self.pick([['→(N≤0)/0'], ['→(N≤0)/0'], ['→(N>0)/L', 'R←R,⊂X÷N-N', 'L:→(N≤0)/0']])
        lines = ['∇R←%s N;X%s' % (a, self.pick(['', ';⎕IO', ';⎕CT'])),
                 self.pick(['X←N×%s' % self.num(), "X←N⍴'ab'", 'X←Y,N', 'X←⊂Y', 'X←N']),
                 self.pick(['R←⊂Y', 'R←⊂X', '⎕IO←2|N ⋄ R←⊂Y', 'R←Y X']), '→(N≤0)/0',
                 'R←R,%s N-1' % b, 'R←R,⊂X', '∇',
                 '∇R←%s N;Y' % b, self.pick(['Y←X,N', 'Y←N', 'Y←⊂X', "Y←'y'"]), 'R←⊂X'] + bottom + [
                 'R←R,%s N-1' % a, 'R←R,⊂Y%s' % self.pick(['', ' X']), '∇',
                 'X←%s ⋄ Y←%s' % (self.pick(["'g'", '1 2', '⍬', '5']), self.pick(["'h'", '3', '⍬'])),
                 'SUM %s %d' % (a, self.r.randrange(0, 8))]
        if len(bottom) > 1:
            lines += ['SUM X', 'SUM Y', ')SI', '⎕LC', '→', 'SUM X', '⎕LC', 'N←1 ⋄ →⎕LC', 'SUM X', ')SIC', 'SUM X']
        return lines + ['SUM %s 3' % a, 'SUM X Y', ')SIC']

    def resume_case(self):
        """A loop line that fails, is resumed unchanged, then with its data fixed, or is skipped."""
        name = self.uid('RE')
        n = self.r.randrange(3, 9)
        values = ['0', '1', '2', '¯3', '0.5', '0']
        work = self.pick(['R←R+%s÷D[I]', 'R←R,%s÷D[I]', 'R←R,D[I]⍴%s', 'R←R+(,%s)⍳D[I]'])
        work = work % self.pick(['1', '10', '1 2', "'ab'", '2.5'])
        if self.chance(0.2):
            # the items 0 fail when the origin is 1 and are mended by adding 1
            values = ['0', '1', '1', '2']
            work = 'R←R,(%s)[D[I]]' % self.pick(['5 6 7', "'abc'", '(1 2)(3 4)(5 6)'])
        data = ' '.join(self.pick(values) for _ in range(n))
        loop = self.pick([[':For I :In ⍳N', work, ':EndFor'],
                          ['I←0', 'L:I←I+1', work, '→(I<N)/L'],
                          ['I←0', ':While I<N', 'I←I+1', work, ':EndWhile'],
                          [':For I :In ⍳N', ':If 2|I', work, ':Else', 'R←R,I', ':EndIf', ':EndFor']])
        lines = ['D←%s' % data, '∇R←%s N;I' % name, 'R←%s' % self.pick(['0', '⍬', '1 2', "''"])] + loop + ['∇',
                 'SUM %s %d' % (name, n)]
        for _ in range(self.r.randrange(1, 5)):
            lines.append(self.pick(['→⎕LC', 'D[I]←5 ⋄ →⎕LC', '→⎕LC+1', ')SI', '⎕LC', 'SUM R', 'I',
                                    'D←D+D=0 ⋄ →⎕LC', '→', 'SUM %s 2' % name]))
        return lines + [')SIC', 'D←D+D=0', 'SUM %s %d' % (name, n), 'SUM %s %d' % (name, n)]

    def stop_trace_case(self):
        """Stops and traces on a loop function, resumed and run again."""
        name = self.uid('ST')
        lines = self.loop_fn(name)
        count = len(lines) - 2
        at = ' '.join(str(self.r.randrange(1, count + 1)) for _ in range(self.r.randrange(1, 3)))
        arg = self.r.randrange(0, 5)
        if self.chance(0.5):
            lines += ['%s ⎕STOP \'%s\'' % (at, name), 'SUM %s %d' % (name, arg)]
            lines += [self.pick(['→⎕LC', '→⎕LC', ')SI', '⎕LC', 'R', 'I']) for _ in range(self.r.randrange(1, 6))]
            lines += [')SIC', '⎕STOP \'%s\'' % name, '0 ⎕STOP \'%s\'' % name]
        else:
            lines += ['%s ⎕TRACE \'%s\'' % (at, name), 'SUM %s %d' % (name, arg), '⎕TRACE \'%s\'' % name,
                      '0 ⎕TRACE \'%s\'' % name]
        return lines + ['SUM %s %d' % (name, arg), ')SIC']

    def stack_case(self):
        """Three levels of calls stopped at the bottom; the stack shown and unwound."""
        a, b, c = self.uid('SA'), self.uid('SB'), self.uid('SC')
        lines = ['∇R←%s N;X%s' % (a, self.pick(['', ';⎕IO'])), "X←'a'", 'R←1+%s N' % b, '∇',
                 '∇R←%s N;Y' % b, 'Y←N', self.pick(['R←2×%s N' % c, ':If N≥0 ⋄ R←2×%s N ⋄ :Else ⋄ R←0 ⋄ :EndIf' % c,
                                                    'R←%s¨N' % c]), '∇',
                 '∇R←%s N' % c, 'R←÷N', '∇', '%s 0' % a]
        for _ in range(self.r.randrange(2, 7)):
            lines.append(self.pick([')SI', '⎕LC', '⎕SI', ')SINL', 'X', 'Y', 'N', '→', 'N←1 ⋄ →⎕LC', '%s 0' % a,
                                    '→⎕LC', 'SUM %s 1' % a, ')SIC 1', '⍴⎕LC', '⎕WA-⎕WA']))
        return lines + [')SIC', ')SI']

    def runaway_case(self):
        """A recursion without end runs out of workspace; a counter says how deep it went."""
        name = self.uid('RW')
        local = self.pick(['', ';L', ';L;M', ';⎕IO'])
        lines = ['∇R←%s N%s' % (name, local), 'C←C+1']
        if 'L' in local:
            lines.append('L←%s⍴N' % self.pick(['1', '10', '100']))
        lines += [self.pick(['R←%s N+1' % name, 'R←1+%s N+1' % name, ':If N>0 ⋄ R←%s N+1 ⋄ :EndIf' % name]), '∇',
                  'C←0 ⋄ %s 1' % name, 'C', ')SI 2', ')SIC', '⎕WA>1E6', 'C←0 ⋄ %s 1' % name, 'C', ')SIC']
        return lines

    def shared_case(self):
        """Values grown or changed in place while another name, an item or a line still holds them."""
        e = self.expr(1)
        x = self.pick(['1', "'a'", '0.5', '⊂1 2', '1 2 3', self.expr(1)])
        k = self.r.randrange(9)
        if k < 6:
            return [self.pick(['V←%s ⋄ W←V ⋄ V←V,%s ⋄ SUM W ⋄ SUM V' % (e, x),
                               'V←%s ⋄ W←V ⋄ V[⎕IO]←%s ⋄ SUM W ⋄ SUM V' % (e, x),
                               'V←%s ⋄ W←⊂V ⋄ V←V,%s ⋄ SUM W ⋄ SUM V' % (e, x),
                               'V←W←%s ⋄ V←V,%s ⋄ SUM W ⋄ SUM V' % (e, x),
                               'V←%s ⋄ V←V,V ⋄ SUM V' % e,
                               'V←%s ⋄ W←V[⎕IO] ⋄ V[⎕IO]←⊂%s ⋄ SUM W ⋄ SUM V' % (e, x),
                               'V←%s ⋄ V←V,⊂V ⋄ SUM V' % e,
                               'V←%s ⋄ W←V V ⋄ V←V,%s ⋄ SUM W' % (e, x),
                               'V←%s ⋄ V[⎕IO]←%s ⋄ SUM V' % (self.const(), x)])]
        name = self.uid('SR')
        c = self.const()
        grow = self.pick(['R←R,%s' % self.stored(), 'R←R,X', 'R←X,R', 'X←X,I ⋄ R←R,X', 'R←R,⊂R', 'R←R,G'])
        keep = self.pick(['S←S,⊂R', 'G←R', 'S←R', 'X←R'])
        lines = ['∇R←%s N;I;S;X' % name, 'X←,%s ⋄ G←X ⋄ R←%s ⋄ S←⍬' % (c, self.pick(['X', c, '⍬', "''"])),
                 ':For I :In ⍳N', grow, ':If 0=I|%d ⋄ %s ⋄ :EndIf' % (self.pick([1, 2, 7, 64]), keep), ':EndFor',
                 'R←R S', '∇']
        n = self.pick(['3', '5', '64', '200', '1000']) if 'R,⊂R' not in grow and 'X,I' not in grow else '5'
        return lines + ['SUM %s %s' % (name, n), 'SUM G', 'SUM %s %s' % (name, n), 'H←%s 3 ⋄ H2←H ⋄ H←H,1 ⋄ SUM H2' % name]

    def nested_search_case(self):
        """⍳ ∊ ∪ ~ ∩ on vectors of items drawn from a pool of near-equal items."""
        items = self.pick([ITEM_POOL, SHORT_ITEM_POOL, SHORT_ITEM_POOL, ITEM_POOL + SHORT_ITEM_POOL])
        pool = self.r.sample(items, self.r.randrange(3, len(items)))
        lines = ['⎕CT←%s' % self.pick(CTS), 'P←%s' % ' '.join(pool)]
        n1, n2 = self.pick(SEARCH_SIZES[:30]), self.pick(SEARCH_SIZES[:30])
        lines.append('L←P[?%d⍴⍴P] ⋄ R←P[?%d⍴⍴P]' % (n1, n2))
        if self.chance(0.3):
            lines.append(self.pick(['R←R,%s' % self.pick(['1 2', "'ab'", '⊂1 2', '1.5']), 'L←⌽L', 'R←L,R', 'L←L[⍋⍋L⍳L]']))
        ops = ['SUM L⍳R', 'SUM R∊L', 'SUM ∪L', 'SUM L~R', 'SUM L∩R', 'SUM L∪R', 'SUM L⍳L', 'SUM ∪R',
               'SUM R⍳L', 'SUM (L⍳R)=⍴L',
               'SUM (%d 2⍴L)⍳%d 2⍴R' % (max(1, n1 // 2), max(1, n1 // 2))]
        return lines + self.r.sample(ops, self.r.randrange(2, 6))

    def simple_vector(self, n):
        k = self.r.randrange(11)
        if k == 0:
            return '(?%d⍴%d)-%d' % (n, self.pick([2, 10, 100, 1000, 70000]), self.pick([0, 1, 50]))
        if k == 1:
            return '%s+?%d⍴%s' % (self.pick(['4611686018427387904', '¯9223372036854775807', '1E15', '0']), n,
                                   self.pick(['100', '1E9', '1000000']))
        if k == 2:
            return '(?%d⍴%d)÷%s' % (n, self.pick([10, 100, 1000]), self.pick(['7', '4', '¯3']))
        if k == 3:
            return '(?%d⍴%d)×1+%s×¯2+?%d⍴3' % (n, self.pick([10, 100, 1000]), self.pick(['1E¯14', '1E¯13', '1E¯11']), n)
        if k == 4:
            return '÷÷?%d⍴%d' % (n, self.pick([10, 100, 1000]))
        if k == 5:
            return "'abc'[?%d⍴3]" % n
        if k == 6:
            return '⎕UCS %s?%d⍴%s' % (self.pick(['', '64+']), n, self.pick(['30', '300', '70000']))
        if k == 7:
            return '1=?%d⍴2' % n
        if k == 8:
            return '((?%d⍴100)÷7),%s' % (n, self.pick(['1', '0.5', '⍬']))
        if k == 9:
            return '1E¯300×?%d⍴5' % n
        return '(?%d⍴100)+%s' % (n, self.pick(['0', '0.5', '1E¯14', '¯1E¯14']))

    def simple_search_case(self):
        """⍳ ∊ ∪ ~ ∩ on simple vectors around the sizes where a search changes its method."""
        n1, n2 = self.pick(SEARCH_SIZES), self.pick(SEARCH_SIZES)
        lines = ['⎕CT←%s' % self.pick(CTS), 'A←%s ⋄ B←%s' % (self.simple_vector(n1), self.simple_vector(n2))]
        if self.chance(0.3):
            lines.append(self.pick(['B←A[?%d⍴1⌈⍴A],B' % self.pick([1, 5, 100]), 'A←A,B', 'B←B×1+1E¯14', 'A←⌽A']))
        ops = ['SUM A⍳B', 'SUM B∊A', 'SUM ∪A', 'SUM A~B', 'SUM A∩B', 'SUM A∪B', 'SUM A⍳A', 'SUM (⌽A)⍳A',
               'SUM B⍳A', 'SUM A∊B', 'SUM ∪B']
        return lines + self.r.sample(ops, self.r.randrange(2, 6))

    def wide_ct_vector(self, n):
        """Numbers of every kind near one another within a large tolerance, or far apart."""
        k = self.r.randrange(6)
        if k == 0:
            return '(?%d⍴%d)÷%s' % (n, self.pick([10, 100, 1000]), self.pick(['7', '4', '¯3', '0.8']))
        if k == 1:
            return '(%s*?%d⍴12)×%s' % (self.pick(['2', '1.25', '0.5', '1.5']), n, self.pick(['1', '¯1', '(¯1*?%d⍴2)' % n]))
        if k == 2:
            return '(?%d⍴%d)-%d' % (n, self.pick([3, 20, 1000]), self.pick([0, 1, 10]))
        if k == 3:
            return '0,(2*¯1074)×?%d⍴%d' % (n, self.pick([4, 100]))
        if k == 4:
            return '9007199254740992+(?%d⍴40)-20' % n
        return '%s+(?%d⍴100)÷7' % (self.pick(['0', '0.5', '¯50']), n)

    def wide_ct_search_case(self):
        """⍳ ∊ ∪ ~ ∩ on simple numbers, or nested items and simple ones, under a ⎕CT too large for buckets."""
        n1, n2 = self.pick(SEARCH_SIZES[:34]), self.pick(SEARCH_SIZES[:34])
        lines = ['⎕CT←%s' % self.pick(WIDE_CTS), 'A←%s ⋄ B←%s' % (self.wide_ct_vector(n1), self.wide_ct_vector(n2))]
        k = self.r.randrange(4)
        if k == 0:
            lines.append('B←B,A×%s' % self.pick(['1-⎕CT', '÷1-⎕CT', '(1-⎕CT)×1+2*¯52', '(÷1-⎕CT)×1-2*¯52', '1+⎕CT']))
        elif k == 1:
            # simple scalars among items that equal no number
            lines.append("A←A,(⊂1 2),'ab',(⊂⊂3),(⊂,5) ⋄ A←A[(⍴A)?⍴A]")
        elif k == 2:
            lines.append('B←⌊B ⋄ A←A[?%d⍴1⌈⍴A]' % self.pick([1, 7, 100]))
        ops = ['SUM A⍳B', 'SUM B∊A', 'SUM ∪A', 'SUM A~B', 'SUM A∩B', 'SUM A∪B', 'SUM A⍳A', 'SUM B⍳A',
               'SUM ∪B', 'SUM A∊B', 'SUM B~A', 'SUM ∪A,B']
        return lines + self.r.sample(ops, self.r.randrange(3, 7))

    def reference_search_case(self):
        """Searches of references among themselves, beside numbers, characters and nested items."""
        c = self.uid('CL')
        n = self.pick([1, 3, 40, 200])
        lines = ['∇%s {' % c, 'V←0', '}', "R←⎕NEW¨%d⍴⊂'%s' ⋄ Q←R[?%d⍴%d]" % (n, c, self.pick(SEARCH_SIZES[:30]), n)]
        lines.append(self.pick(['M←Q', "M←(⊂1 2),R[?%d⍴%d],'ab',⍳5" % (self.pick([1, 10, 100]), n),
                                'M←Q,⍳%d' % self.pick([1, 50]), 'M←⌽Q', "M←Q,⊂'x'"]))
        ops = ['SUM Q⍳M', 'SUM M⍳Q', 'SUM M∊Q', 'SUM Q∊M', 'SUM ⍴∪Q', 'SUM ⍴∪M', 'SUM ⍴Q~M', 'SUM ⍴M~Q',
               'SUM ⍴Q∩M', 'SUM ⍴M∪Q', 'SUM Q⍳R', 'SUM (∪Q)⍳Q', 'SUM R⍳⊂R[1]']
        return lines + self.r.sample(ops, self.r.randrange(3, 7))

    # ---- names, searches in a full workspace, stores and recursion ----
    def name_group(self):
        """A variable holding names of one stem and a number, from 1 whatever the origin; returns the
        variable, the stem and the numbers it holds."""
        g = self.uid('NG')
        self.made.append(g)
        stem = self.pick(NAME_STEMS)
        # a third of the table at most, which the session's own names share
        n = self.pick([c for c in NAME_COUNTS if c <= self.table // 3])
        order, numbers = self.pick([('(1-⎕IO)+⍳%d' % n, range(1, n + 1)), ('⌽(1-⎕IO)+⍳%d' % n, range(1, n + 1)),
                                    ('(1-⎕IO)+%d?%d' % (n, n), range(1, n + 1)),
                                    ('2×(1-⎕IO)+⍳%d' % n, range(2, 2 * n + 1, 2))])
        return g, stem, list(numbers), "%s←(⊂'%s'),¨⍕¨%s" % (g, stem, order)

    def some_names(self, stem, numbers, k):
        """K names of the group, now and then one it does not hold."""
        picked = [self.pick(numbers) for _ in range(k)]
        if self.chance(0.3):
            picked.append(self.pick([0, numbers[-1] + 1, numbers[-1] + 2]))
        return ['%s%d' % (stem, i) for i in picked]

    def make_names(self, g, stem, numbers):
        """Lines giving the names of group G values or definitions."""
        value = self.pick(['1', '⍳3', '0.5', '⊂1 2', '1=1', "''x''", '4611686018427387904'])
        k = self.r.randrange(5)
        if k == 0:
            return ["SUM ⍎¨%s,¨⊂'←%s'" % (g, value)]
        if k == 1:
            return ["SUM ⍎¨%s,¨'←',¨⍕¨⍳⍴%s" % (g, g)]
        if k == 2:
            return ["SUM ⎕FX¨(⊂¨(⊂'R←'),¨%s,¨⊂' X'),¨⊂⊂'R←X+%d'" % (g, self.r.randrange(3))]
        if k == 3:
            mk = self.uid('NM')
            self.made.append(mk)
            return ['∇R←%s G;I' % mk, 'R←0', ':For I :In ⍳⍴G', "⍎(I⊃G),'←I'", 'R←R+I', ':EndFor', '∇',
                    'SUM %s %s' % (mk, g)]
        names = self.some_names(stem, numbers, self.r.randrange(1, 40))
        return ['(%s)←%s' % (' '.join(names), ' '.join(str(i) for i in range(len(names)))) if len(names) > 1 else
                '%s←0' % names[0]]

    def local_fn(self, g):
        """A function localising names of group G in its header, looking them up in itself and in a callee."""
        f, callee = self.uid('NL'), self.uid('NC')
        self.made += [f, callee]
        k = self.pick(['1', '7', '8', '64', '(⍴%s)' % g])
        pick = self.pick(['(%s⌊⍴%s)↑%s' % (k, g, g), '%s[?%s⍴⍴%s]' % (g, k, g), '⌽%s' % g])
        body = self.r.sample(["R←R,⎕NC ⊃%s" % g, "R←R,+/⍎¨L,¨⊂'←2'", "R←R,%s 0" % callee, 'R←R,⎕NC ⊃L',
                              "R←R,⎕EX ⊃L", "R←R,+/⍎¨L", '⍎(↑L),\'←⍳3\' ⋄ R←R,⍴⍎↑L', "R←R,↑⎕SYMB"],
                             self.r.randrange(2, 6))
        return ["L←%s ⋄ Z←⎕FX (⊂'R←%s X',∊(⊂';'),¨L),'R←⍬' %s" % (
                    pick, f, ' '.join("'%s'" % b.replace("'", "''") for b in body)),
                '∇R←%s X' % callee, "R←(⎕NC ⊃L),+/0=⎕NC ⊃%s" % g, '∇',
                'SUM %s 0' % f, 'SUM ⎕NC ⊃%s' % g, ')SI', ')SIC']

    def names_case(self):
        """Many names made, looked up, erased, made again, localised, saved, loaded and copied."""
        self.made = []
        groups = [self.name_group()]
        g, stem, numbers, group = groups[0]
        lines = [group] + self.make_names(g, stem, numbers)
        ws = None
        for _ in range(self.r.randrange(3, 10)):
            k = self.r.randrange(18)
            if k == 0:
                lines.append(self.pick(['SUM ⎕NC ⊃%s' % g, "SUM ⎕NC ⊃%s,¨⊂'%s'" % (g, self.pick(['X', '∆', '_1'])),
                                        'SUM ⎕NC ⊃%s[?%d⍴⍴%s]' % (g, self.pick([1, 7, 64, 65, 1000]), g)]))
            elif k == 1:
                lines.append(self.pick(['SUM ⎕NL 2 3', "SUM '%s' ⎕NL %s" % (self.pick([stem[0], stem[:2], 'PQ', 'Z', 'p']),
                                                                          self.pick(['2', '3', '2 3']))]))
            elif k == 2:
                lines.append('⎕SYMB')
            elif k == 3:
                lines.append('SUM ⎕EX ⊃%s[%s]' % (g, self.pick(['?%d⍴⍴%s' % (self.pick([1, 5, 64, 500]), g),
                                                                '⌽⍳⍴%s' % g, '(2|⍳⍴%s)/⍳⍴%s' % (g, g)])))
            elif k == 4:
                lines.append(')ERASE %s' % ' '.join(self.some_names(stem, numbers, self.r.randrange(1, 8))))
            elif k == 5:
                lines.append("⎕EX '%s'" % self.pick(self.some_names(stem, numbers, 1)))
            elif k == 6:
                lines += self.make_names(g, stem, numbers)
            elif k == 7:
                lines.append("SUM ⍎¨%s[?%d⍴⍴%s],¨⊂'←%s'" % (g, self.pick([1, 8, 100]), g, self.pick(['7', "''ab''", '⍬'])))
            elif k == 8:
                lines.append(self.pick(['SUM ⍎¨%s' % g, 'SUM ⍎¨%s[?%d⍴⍴%s]' % (g, self.pick([1, 9, 300]), g)]))
            elif k == 9:
                name = self.pick(self.some_names(stem, numbers, 1))
                lines.append(self.pick([name, 'SUM %s 3' % name, '%s←%s' % (name, self.num()), '%s←%s ⋄ %s' % (
                    name, self.num(), name), "⎕NC '%s'" % name]))
            elif k == 10:
                lines += self.local_fn(g)
            elif k == 11 and ws is None:
                ws = self.uid('FZN')
                lines += [')SIC', ')WSID %s' % ws, ')SAVE']
            elif k == 12 and ws:
                lines += [self.pick([')LOAD %s' % ws, ')CLEAR', ')LOAD %s' % ws]), '⎕SYMB']
            elif k == 13 and ws:
                lines.append(')COPY %s %s' % (ws, self.pick(['', g, ' '.join(self.some_names(stem, numbers, 3))])))
            elif k == 14:
                # a function mentioning names makes their entries, which go when it goes
                f = self.uid('NR')
                names = self.some_names(stem, numbers, self.r.randrange(1, 5))
                lines += ["⎕FX 'R←%s' 'R←%s'" % (f, '+'.join(names)), '⎕SYMB', 'SUM %s' % f,
                          "⎕EX '%s'" % f, '⎕SYMB', "SUM ⎕NC ⊃%s" % g]
            elif k == 15:
                lines.append('SUM ⎕NC %s' % self.pick(["'%s'" % self.pick(self.some_names(stem, numbers, 1)),
                                                        "⊃%s,⊂'%s'" % (g, 'Q' * self.pick([1, 7, 8, 30, 31]))]))
            elif k == 16:
                # the workspace filled and given back, which may move long names' blocks
                lines += ['H←0 ⋄ H←((⌊(⎕WA-%d)÷8)⌈0)⍴0.5 ⋄ H←0' % self.pick(ROOM),
                          self.pick(['SUM ⍎¨%s' % g, 'SUM ⎕NC ⊃%s' % g, 'SUM ⎕NL 2 3'])]
            else:
                groups.append(self.name_group())
                g2, stem2, numbers2, group2 = groups[-1]
                lines += [group2] + self.make_names(g2, stem2, numbers2)
        lines.append(')SIC')
        if self.chance(0.8):
            # the names go, with the functions whose headers hold them, so that later cases find room in the table
            lines += ['SUM ⎕EX ⊃%s' % group[0] for group in groups]
            lines += ["SUM ⎕EX ⊃%s" % ' '.join("'%s'" % name for name in self.made + ['L', 'Z']), '⎕SYMB']
        return lines

    def names_reuse_case(self):
        """Names that only a function's lines, an executed text or a frame held, given back when these go;
        their entries taken by other names of the same first letters, the old names looked up again."""
        stem = self.pick(['ZQ', 'ZQRSTUVW', 'Z', 'ZQRSTU'])
        held = ['%s%d' % (stem, i) for i in self.r.sample(range(1, 40), self.r.randrange(1, 6))]
        f = self.uid('NU')
        lines = [self.pick(["⎕FX 'R←%s' 'R←%s'" % (f, '+'.join(held)),
                            "⎕FX 'R←%s;%s' 'R←0'" % (f, ';'.join(held)),
                            "⎕FX 'R←%s' '→0' '%s:R←1'" % (f, held[0])]),
                 '⎕SYMB', self.pick(["⎕EX '%s'" % f, "⎕FX 'R←%s' 'R←1'" % f, 'SUM %s' % f, "'%s' ⎕NL 2 3" % stem[0]]),
                 '⎕SYMB', "⍎'%s'" % held[-1], "⎕NC '%s'" % held[0]]
        other = "((⊂'%s'),¨⍕¨%s+⍳%d)" % (self.pick([stem, stem + 'X', 'Z' + stem]), self.pick(['40', '0']),
                                       self.pick([5, 50, 300]))
        lines += ["SUM ⍎¨%s,¨⊂'←1'" % other, '⎕SYMB', "SUM ⎕NC ⊃%s" % ' '.join("'%s'" % h for h in held),
                  held[0], "%s←'back'" % held[-1], held[-1], "SUM '%s' ⎕NL 2 3" % stem[0],
                  "SUM ⎕EX ⊃%s" % other, "⎕EX '%s' ⋄ ⎕EX '%s'" % (held[-1], f), '⎕SYMB']
        return lines

    def symbol_full_case(self):
        """Names made up to and past the edge of a small symbol table, in a workspace of its own."""
        ws = self.uid('FZS')
        size = self.pick([28, 30, 54, 55, 81, 100, 200])
        entries = 27 * -(-size // 27)
        stem = self.pick(NAME_STEMS)
        m = entries + self.pick([-20, -6, -3, -2, -1, 0, 1, 5])
        lines = [')SIC', ')WSID %s' % ws, ')SAVE', ')CLEAR', ')SYMBOLS %d' % size, '⎕SYMB',
                 "G←(⊂'%s'),¨⍕¨⍳%d" % (stem, max(1, m - 1)), "+/⍎¨G,¨⊂'←1'", '⎕SYMB']
        for _ in range(self.r.randrange(3, 10)):
            k = self.pick(['+/⍎¨G,¨⊂\'←1\'', '+/⍎¨G[⍳%d⌊⍴G],¨⊂\'←2\'' % self.pick([1, 5, 20]), '⎕SYMB', '⍴⎕NL 2',
                           '⎕EX ⊃G[%s]' % self.pick(['⍳3', '⍳⍴G', '1', '?5⍴⍴G']), ')ERASE %s1 %s2' % (stem, stem),
                           '+/⎕NC ⊃G', "+/⎕NC ⊃G,¨⊂'X'", "⎕FX 'R←F' 'R←ZZ1+ZZ2'", "⎕EX 'F'", 'F',
                           "Z←⎕FX ('R←H X',∊(⊂';'),¨G[⍳%d⌊⍴G]) 'R←X'" % self.pick([1, 5, 30]), 'H 1',
                           "⍎'%s←3'" % self.pick(['ANEW', 'ANEWLONGNAME', stem + '0']), '%s0' % stem])
            lines.append(k)
        return lines + [')SIC', ')CLEAR', ')LOAD %s' % ws]

    def room_search_case(self):
        """A search run with room, then again with a variable filling all but a little of the workspace."""
        if self.chance(0.5):
            n1, n2 = self.pick(SEARCH_SIZES), self.pick(SEARCH_SIZES)
            data = 'A←%s ⋄ B←%s' % (self.simple_vector(n1), self.simple_vector(n2))
        else:
            pool = self.r.sample(ITEM_POOL + SHORT_ITEM_POOL, self.r.randrange(3, 20))
            sizes = SEARCH_SIZES[:36] + [9999, 10000, 10001]
            data = 'P←%s ⋄ A←P[?%d⍴⍴P] ⋄ B←P[?%d⍴⍴P]' % (' '.join(pool), self.pick(sizes), self.pick(sizes))
        op = self.pick(['A⍳B', 'B∊A', '∪A', 'A~B', 'A∩B', 'A∪B', 'A⍳A', 'B⍳A', '∪B', '(A,B)⍳B'])
        room = self.pick(ROOM)
        if self.chance(0.25):
            # a small workspace of its own, the session saved and loaded around it
            ws = self.uid('FZR')
            return [')SIC', ')WSID %s' % ws, ')SAVE', ')CLEAR %s' % self.pick(['200K', '300K', '600K', '1M', '3M'])] + \
                SUM_LINES + [data, 'R1←%s' % op, 'SUM R1', 'H←((⌊(⎕WA-%d)÷8)⌈0)⍴0.5' % room, 'SUM %s' % op,
                             ')SIC', ')CLEAR 20M', ')LOAD %s' % ws]
        return [data, 'R1←%s ⋄ R2←0' % op, 'H←0 ⋄ H←((⌊(⎕WA-%d)÷8)⌈0)⍴0.5' % room,
                self.pick(['R2←%s' % op, 'R2←%s ⋄ H←0' % op, 'SUM %s' % op]), 'H←0', 'SUM R2', 'R1≡R2', ')SIC']

    def room_deal_case(self):
        """Deal drawn with room, then again from the same seed with a variable filling all but a little of
        the workspace."""
        n = self.pick([1, 2, 10, 1000, 100000, 1000000, 1000000000, 2147483647, 9007199254740992])
        k = min(n, self.pick([0, 1, 2, 10, 1000, 50000, 200000, n]))
        seed = self.r.randrange(1, 2**31 - 2)
        deal = self.pick(['%d?%d' % (k, n), '⍋%d?%d' % (k, n), '+/%d?%d' % (k, n)])
        return ['⎕RL←%d ⋄ R1←%s ⋄ R2←0' % (seed, deal), 'H←0 ⋄ H←((⌊(⎕WA-%d)÷8)⌈0)⍴0.5' % self.pick(ROOM),
                '⎕RL←%d ⋄ R2←%s ⋄ H←0' % (seed, deal), 'H←0', 'SUM R2', 'R1≡R2', '⎕RL', ')SIC']

    def store_case(self):
        """V[I]←X with I or X the same value as V, repeated indices, values of another type, and bad indices
        that must leave V as it was."""
        n = self.pick([1, 2, 7, 8, 63, 64, 65, 127, 128, 129, 1000, 1025, 4096, 100000])
        k = self.pick([0, 1, 2, 7, 8, 63, 64, 65, 129, 255, 256, 257, 1000, 4097, 100000, n])
        at = self.pick([0, k // 2, k, 63, 64, 255, 256, 1023, 1024])
        index = self.pick(['?%d⍴%d' % (k, n), '%d⍴⎕IO' % k, '%d⍴⎕IO+%d' % (k, n - 1), '(?%d⍴%d)+0.0' % (k, n),
                           '⌽⍳%d' % n, '(⍳%d),⍳%d' % (n, n)])
        if self.chance(0.35):
            # one bad index among good ones, at either end or a word's edge
            index = '(?%d⍴%d),%s,?%d⍴%d' % (at, n, self.pick(['%d+⎕IO' % n, '⎕IO-1', '1.5', "'a'", '⊂1', '¯1']),
                                             max(0, k - at), n)
        value = self.pick(['0', '1', '0.5', "'z'", '⊂1 2', '4611686018427387904', '1=1', '¯1', '⍬',
                           '%d⍴0 1' % k, '%d⍴1.5 2' % k, "%d⍴'ab'" % k, '%d⍴(1 2)3' % k, '%d⍴1=1' % k,
                           '%d⍴9223372036854775807' % k, 'I', 'V[I]', 'W[I]', '⌽I', 'I=I'])
        kind = self.pick('BBICFNMQ')
        lines = ['V←%s ⋄ W←V ⋄ I←%s' % (self.vector(kind, n), index)]
        form = self.r.randrange(6)
        if form == 0:
            lines.append('V[I]←%s ⋄ SUM V' % value)
        elif form == 1:
            lines.append("'''E''' ⎕EA 'V[I]←%s' ⋄ SUM V" % value.replace("'", "''"))
        elif form == 2:
            # the index vector is the target, or the target indexes itself
            lines.append(self.pick(['V←I ⋄ V[I]←%s ⋄ SUM V' % value, 'I[I]←%s ⋄ SUM I' % value,
                                    'V←?%d⍴%d ⋄ V[V]←%s ⋄ SUM V' % (n, n, value), 'V[I]←V[⌽I] ⋄ SUM V']))
        elif form == 3:
            f = self.uid('VS')
            lines += ['∇R←%s V;I' % f, 'I←%s' % index, 'V[I]←%s' % value.replace('W[I]', 'V[I]'), 'R←V', '∇',
                      'SUM %s V' % f, 'SUM %s¨V V' % f]
        elif form == 4:
            loop = self.uid('VL')
            lines += ['∇R←%s N;J' % loop, 'R←V', ':For J :In ⍳N', 'R[I]←%s' % self.pick(['J', 'J×0.5', "'a'", '⊂J', 'R[I]+J']),
                      ':EndFor', '∇', 'SUM %s 3' % loop]
        else:
            lines.append('V[I]←%s' % value)
        return lines + ['SUM W', 'V≡W', ')SIC']

    def recursion_case(self):
        """Scalar pairs and branches in a recursion that may fail at some depth; the stack shown and resumed."""
        f = self.uid(self.pick(['RC', 'RECURSIVE']))
        depth = self.r.randrange(0, 12)
        go = self.pick(['N<2', '2>N', '(N≤1)', '1≥N', 'N∊0 1'])
        fail = self.pick(['R←R÷N≠%d' % depth, 'R←R+÷N≠%d' % depth, 'R←R+V[N+%d]' % (20 - depth), 'R←R', 'R←R'])
        k = self.r.randrange(3)
        if k == 0:
            body = [self.cond_branch(go, 'L1'), 'R←(%s N-1)+%s N-2' % (f, f), fail, '→0', 'L1:R←N']
        elif k == 1:
            body = [':If %s' % go, 'R←N', ':Else', 'R←N+%s N-1' % f, fail, ':EndIf']
        else:
            body = ['R←N', '→(%s)/0' % go, 'R←R×%s N-1' % f, fail]
        lines = ['V←⍳20', '∇R←%s N' % f] + body + ['∇', 'SUM %s %d' % (f, depth + self.r.randrange(-1, 4))]
        for _ in range(self.r.randrange(1, 5)):
            lines.append(self.pick([')SI', '⎕LC', '⎕SI', 'N', '→⎕LC', 'N←N+1 ⋄ →⎕LC', ')SIC 1', 'SUM %s 5' % f,
                                    'SUM %s¨⍳6' % f, '→', ')SINL']))
        return lines + [')SIC']

    def frame_case(self):
        """Calls whose first line fails, stops, is traced or is redefined while suspended; niladic, bodiless,
        operator and recursive calls; the names a frame localises put back when it returns or is cut back."""
        f = self.uid('FR')
        first = self.pick(['R←X+1', 'R←÷0×X', 'R←X[99]', 'R←A', '⎕IO←0 ⋄ R←⍳3', 'A←X ⋄ R←A', 'R←X ⋄ →0', 'L:R←X',
                           ':If X>0 ⋄ R←X ⋄ :Else ⋄ R←-X ⋄ :EndIf', "R←⍎'X×2'", 'R←X', 'B←X', '→(X>0)/0 ⋄ R←0'])
        more = self.pick([[], ['R←R,⎕IO'], ['R←R,A'], ['R←R,A,⎕IO', 'A←⍬']])
        local = self.pick(['', ';A', ';A;⎕IO', ';⎕IO;B', ';L'])
        k = self.r.randrange(7)
        if k == 0:
            head, call = 'R←%s X' % f, '%s %s' % (f, self.pick(['3', '0', '1 2', "'a'"]))
        elif k == 1:
            head, call = 'R←Y %s X' % f, '2 %s 3' % f
            first = first.replace('X+1', 'X+Y')
        elif k == 2:
            head, call = 'R←%s' % f, f
            first, more = first.replace('X', '5'), [m.replace('X', '5') for m in more]
        elif k == 3:
            head, call = '%s X' % f, '%s 3' % f
            first, more = first.replace('R←', 'B←'), [m.replace('R←', 'B←') for m in more]
        elif k == 4:
            head, call, first, more = 'R←%s X' % f, '%s 3' % f, None, []
        elif k == 5:
            head, call = 'R←(G %s) X' % f, '%s%s %s' % (self.pick(['-', '÷', '⍳', '⊂']), f, self.pick(['3', '0', '1 2']))
            first = first.replace('R←X', 'R←G X')
        else:
            head, call = 'R←(G %s H) X' % f, '+%s%s %s' % (f, self.pick(['×', '÷', '⌽']), self.pick(['3', '0', '1 2']))
            first = first.replace('R←X', 'R←(G X)H X')
        body = ([first] if first else []) + more
        lines = ['A←\'global\' ⋄ B←7', '∇%s%s' % (head, local)] + body + ['∇']
        call = self.pick([call, 'SUM %s' % call, 'Z←%s ⋄ Z' % call, "⍎'%s'" % call.replace("'", "''"),
                          'SUM %s ⋄ A ⋄ ⎕IO' % call])
        lines.append(call)
        for _ in range(self.r.randrange(1, 6)):
            lines.append(self.pick([')SI', '⎕LC', '→⎕LC', '→⎕LC+1', 'A', '⎕IO', 'B', ')SINL', call, '→',
                                    "1 ⎕STOP '%s' ⋄ %s" % (f, call), "1 ⎕TRACE '%s' ⋄ %s" % (f, call),
                                    "⎕STOP '%s' ⋄ 0 ⎕STOP '%s' ⋄ 0 ⎕TRACE '%s'" % (f, f, f),
                                    "⎕FX '%s' 'R←99'" % head.split(';')[0] if head.startswith('R←') else "⎕EX '%s'" % f,
                                    "⎕EX '%s'" % f, ')SIC 1']))
        return lines + [')SIC', "0 ⎕STOP '%s' ⋄ 0 ⎕TRACE '%s'" % (f, f), 'A ⋄ ⎕IO']

    def branch_constant_case(self):
        """Branches to one constant, and to things that only look like one, on lines of a function that a
        counter keeps from looping for ever; stopped, traced, and resumed by a branch from the session."""
        f = self.uid('BK')

        def target():
            # never a line that branches, nor the guard's line, so that every loop counts
            return self.pick(['0', '1', '4', '6', '8', '99', '¯1', '0.0', '4.0', '4.5', '1E0', "'a'", '⍬', '4 6', '(4)',
                              '4 ⍝ note', '00004', '3+1', '4611686018427387904', 'L', '(1=1)', '9223372036854775807',
                              '1=1', '6 ⋄ T←T,300', '0 ⋄ T←T,400', ' 4', '1.0', '0 1', 'N+3', '6-2×N', '4×C≤12',
                              '(C>20)×4', 'C-C', 'N×6', 'N', 'N÷N', 'N-2', 'C×4611686018427387904', 'N=1', 'N≠1',
                              '4⌈N', 'N⌊0', 'N∧1', '(N+3)', 'N+3 ⋄ T←T,500', '4+N-N', 'N+0.0', '4×N>0', 'N+3⍝'])

        lines = ['∇R←%s N' % f, 'C←C+1 ⋄ R←C ⋄ T←T,C', '→(C>12)/0', '→%s' % target(),
                 'C←C+1 ⋄ T←T,100 ⋄ →(C>12)/0', '→%s' % target(), 'L:C←C+1 ⋄ T←T,200 ⋄ →(C>12)/0', '→%s' % target(),
                 '∇', 'C←0 ⋄ T←⍬ ⋄ %s 1 ⋄ T' % f]
        for _ in range(self.r.randrange(1, 5)):
            lines.append(self.pick(['C←0 ⋄ T←⍬ ⋄ %s 1 ⋄ T' % f, ')SI', 'T', '→%s' % target(), '→⎕LC', '⎕LC',
                                    "%d ⎕STOP '%s' ⋄ C←0 ⋄ T←⍬ ⋄ %s 1" % (self.r.randrange(3, 8), f, f),
                                    "%d ⎕TRACE '%s' ⋄ C←0 ⋄ T←⍬ ⋄ %s 1" % (self.r.randrange(3, 8), f, f),
                                    "⎕STOP '%s' ⋄ ⎕TRACE '%s' ⋄ 0 ⎕STOP '%s' ⋄ 0 ⎕TRACE '%s'" % (f, f, f, f)]))
        return lines + [')SIC', "0 ⎕STOP '%s' ⋄ 0 ⎕TRACE '%s'" % (f, f)]

    def wide_ct_nested_search_case(self):
        """⍳ ∊ ∪ ~ ∩ on items of one to four numbers, integers and floats, near one another within a
        moderate ⎕CT: some apart by about the tolerance, some by less or more, some only in a later number."""
        ct = self.pick(['1E¯5', '1E¯4', '1E¯3', '0.01', '0.05', '0.1', '0.0625', '0.125', '1E¯13', '0'])
        base = self.pick(['(?N⍴20)', '((?N⍴1000)-500)', '((?N⍴4)÷8)', '(1+?N⍴3)', '(2*?N⍴30)', '(1E9+?N⍴5)',
                          '((?N⍴100)÷7)', '((?N⍴3)×1+1E¯3×?N⍴3)',
                          # about the edges of the wide buckets of numbers under ⎕CT 1E¯5, 1E¯3 and 0.1
                          '((1.125 1.375 1.625 1.875)[?N⍴4]×(2*?N⍴4)×1+⎕CT×0.5-(?N⍴1000)÷1000)',
                          '((2*¯511 513 5 37)[?N⍴4]×1+⎕CT×0.5-(?N⍴1000)÷1000)'])
        width = self.pick([2, 2, 3, 1, 4])
        n = self.pick([1, 3, 8, 17, 40, 70, 200, 1000])
        cols = [base.replace('N', str(n)) for _ in range(width)]
        lines = ['⎕CT←%s' % ct, 'A←%s' % (',¨'.join(cols) if width > 1 else ',¨' + cols[0])]
        f = self.pick(['0.5', '0.9', '0.99', '1', '1.01', '1.1', '2', '1E¯3'])
        grow = self.pick(['(1+%s×⎕CT×¯1+?2)' % f, '(1-%s×⎕CT)' % f, '(1+%s×⎕CT)' % f, '(÷1-⎕CT)', '(1-⎕CT)',
                          '1', '(1+2*¯52)'])
        # the change made to every number, or to one of them only
        at = self.r.randrange(width + 1)
        factors = grow if at == width else ' '.join(grow if i == at else '1' for i in range(width))
        lines.append('B←(⊂%s)×¨A' % factors if width > 1 else 'B←A×%s' % grow)
        lines.append(self.pick(['B←B[?%d⍴⍴B]' % n, 'B←⌽B', 'B←B,A', 'A←A,B', "B←B,'ab' (1 'a') (⊂1 2)",
                                'B←B+0×⍳⍴B', 'B←⌊B', 'A←A+0.0']))
        ops = ['SUM A⍳B', 'SUM B∊A', 'SUM ∪A', 'SUM A~B', 'SUM A∩B', 'SUM A∪B', 'SUM B⍳A', 'SUM ∪B', 'SUM ∪A,B',
               'SUM (∪A)⍳A', 'SUM A∊B']
        return lines + self.r.sample(ops, self.r.randrange(3, 7))

    def int_rows_search_case(self):
        """⍳ ∊ ∪ ~ ∩ on integer and Boolean vectors of 1 to 17 elements at the edges of 8, 16 and 32 bits,
        beside the same numbers as floats and other items."""
        edges = ['127', '128', '¯128', '¯129', '32767', '32768', '¯32768', '¯32769', '2147483647', '2147483648',
                 '¯2147483648', '¯2147483649', '0', '1', '¯1', '9007199254740993', '¯9223372036854775807']
        items = []
        for _ in range(self.r.randrange(3, 12)):
            k = self.pick([1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17])
            kind = self.r.randrange(5)
            if kind == 0:
                items.append('(%d⍴%s)' % (k, self.pick(edges)))
            elif kind == 1:
                items.append('(%s)' % ' '.join(self.pick(edges[:12]) for _ in range(k)) if k > 1
                             else '(,%s)' % self.pick(edges))
            elif kind == 2:
                items.append('(%d⍴%s)' % (k, self.pick(['1 0', '0 1 1', '1', '0'])))
            elif kind == 3:
                items.append('(%d↑%d⍴1)' % (k, self.r.randrange(k + 1)))
            else:
                items.append('(%d⍴⍳%d)' % (k, self.pick([3, 100, 200, 40000])))
        lines = ['⎕CT←%s' % self.pick(['0', '1E¯13', '1E¯10']), 'P←%s' % ' '.join(items),
                 'P←P,%s' % self.pick(['P+0.0', '(⊂1 2 3)', "'abc'", '⌽¨P', '1↓¨P', '(⊂⍬)', 'P', '1.5']),
                 'A←P[?%d⍴⍴P] ⋄ B←P[?%d⍴⍴P]' % (self.pick(SEARCH_SIZES[:30]), self.pick(SEARCH_SIZES[:30]))]
        ops = ['SUM A⍳B', 'SUM B∊A', 'SUM ∪A', 'SUM A~B', 'SUM A∩B', 'SUM A∪B', 'SUM P⍳P', 'SUM ∪P', 'SUM B⍳A',
               'SUM (P⍳P)=⍳⍴P']
        return lines + self.r.sample(ops, self.r.randrange(3, 6))

    def room_display_case(self):
        """A boxed display, a selective assignment through nested items, string search or a format, run
        among many holes left by erased names in a workspace filled but for a little room."""
        value = self.pick(["(⍳N)'abc'(2 3⍴⍳6)", "N⍴⊂1 2.5 'x'", '(N,3)⍴⍳3×N', "N⍴'ab' 1", '⊂⊂N⍴1.5',
                           "(⊂N⍴'ab'),⊂(N,2)⍴⍳2×N", 'N⍴(1 2)(3 (4 5))', "N 2⍴(⊂'ab'),⍳N", '0⍴⊂N⍴1 2',
                           "N⍴⊂2 2⍴'ab' (1 2) 3 ⍬", '÷1+⍳N', "N⍴'abc'"]).replace('N', str(self.pick([1, 3, 40, 300, 2000])))
        op = self.pick(['D←⎕DISPLAY X', 'D←⍕X', 'D←⎕DISPLAY 1 2⍴X 0', "(∊X)←(⍴∊X)⍴⌽∊X ⋄ D←X",
                        '(↑X)←⊂0 ⋄ D←X', "(∊X)←⌽∊X ⋄ D←X", "D←⎕SS (⍕X) '1' 'xy'", "D←⍴⎕SS (⍕X) '1'",
                        ')DISPLAY X', 'D←⍕⍕X', "D←⍴X∪X", 'D←X⍳X'])
        room = self.pick(ROOM[:6] + [1000, 4096, 16384, 20000])
        holes = self.pick([30, 100, 300])
        mk, rm = self.uid('MKH'), self.uid('RMH')
        lines = ['∇%s N;I' % mk, ':For I :In ⍳N', "⍎'HZ',(⍕I),'←',(⍕I),'⍴0.5'", ':EndFor', '∇',
                 '∇L %s N;I;T' % rm, ':For I :In L×⍳⌊N÷L', "T←⎕EX 'HZ',⍕I", ':EndFor', '∇',
                 'X←%s ⋄ D←0' % value, 'D←0 ⋄ H←0 ⋄ H←((⌊(⎕WA-%d)÷8)⌈0)⍴0.5' % (room + 4 * holes * holes + 20000),
                 '%s %d ⋄ 2 %s %d' % (mk, holes, rm, holes)]
        lines.append(op if op.startswith(')') else op.replace('D←', 'D←0 ⋄ D←', 1) if op.startswith('D←') else op)
        return lines + ['H←0', 'SUM D', 'SUM X', ')SIC', '1 %s %d' % (rm, holes)]

    def header_assign_case(self):
        """Assignments in a function to its result, arguments, locals and globals: a scalar copied into an
        unset name, a name given its own value, a shadowed name, a function's name; called in a loop."""
        f, g, d = self.uid('HA'), self.uid('HG'), self.uid('HD')
        body = self.r.sample(['R←N', 'R←L', 'X←N ⋄ R←X', 'N←N ⋄ R←N', 'R←N ⋄ R←R', 'X←X', 'R←N ⋄ N←0 ⋄ R←R N',
                              '%s←N' % g, 'L←N ⋄ R←L', 'R←GV ⋄ GV←N', "⎕EX 'X' ⋄ X←N ⋄ R←X", 'R←N⊣X←N',
                              'X←N ⋄ X←X ⋄ R←X', 'R←X←N', 'L←L ⋄ R←L N', 'GV←GV ⋄ R←GV', 'R←N ⋄ R←⊂R'],
                             self.r.randrange(1, 4))
        val = self.pick(['5', '5.5', "'a'", '1=1', '⊂1 2', '1 2', '⍬', "''", '4611686018427387904',
                         '¯9223372036854775807', '(1 2)(3 4)', '0⍴⊂1 2', 'I', 'I×0.5', '⎕UCS 96+I|26'])
        lines = ['∇R←L %s N;X' % f] + body + ['∇', '∇R←%s N' % g, 'R←N', '∇',
                 '∇R←%s K;I;X;L' % d, "R←⍬ ⋄ X←'x' ⋄ L←'l'", ':For I :In ⍳K',
                 self.pick(['R←R,⊂%s %s %s' % (self.pick(['1', 'I', "'a'"]), f, val), 'R←%s %s' % (f, val),
                            'R←I %s %s' % (f, val)]), ':EndFor', 'R←R X L', '∇',
                 'GV←7 ⋄ X←8 ⋄ R←9 ⋄ L←10 ⋄ I←3']
        calls = ['SUM 1 %s %s' % (f, val), 'SUM %s %s' % (f, val), 'SUM %s %d' % (d, self.pick([1, 3, 64, 200])),
                 'X R L GV', ')SI', '→⎕LC', 'N', ')SIC', 'SUM %s %s' % (g, val)]
        return lines + self.r.sample(calls, self.r.randrange(3, 8)) + [')SIC', 'X R L GV']

    def call_room_case(self):
        """A call of a defined function, operator or niladic function, with locals, labels or a control
        structure or without, made just after a hole in a workspace filled but for a little room, so that
        its frame or its first line needs the hole closed; the state indicator shown and the call resumed."""
        a, d = self.uid('CA'), self.uid('CD')
        kind = self.r.randrange(6)
        if kind == 0:
            lines, call = ['∇R←%s X' % a, 'R←÷X', '∇'], '%s 0' % a
        elif kind == 1:
            lines, call = ['∇R←L %s X;T' % a, 'T←L ⋄ R←T÷X', '∇'], '1 %s 0' % a
        elif kind == 2:
            lines, call = ['∇R←%s' % a, 'R←÷0', '∇'], a
        elif kind == 3:
            lines, call = ['∇R←(G %s) X' % a, 'R←G÷X', '∇'], '(+%s) 0' % a
        elif kind == 4:
            lines, call = ['∇R←%s X' % a, '→L1', 'L1:R←÷X', '∇'], '%s 0' % a
        else:
            lines, call = ['∇R←%s N' % a, ':If N>0 ⋄ R←%s N-1 ⋄ :Else ⋄ R←÷0 ⋄ :EndIf' % a, '∇'], '%s 3' % a
        if self.chance(0.3):
            # a function as long as the room, erased to leave the hole
            lines += ['∇R←%s X' % d, 'R←÷X'] + ['R←R ⍝ a line that gives the function room'] * 200 + ['∇']
            hole = "⎕EX '%s'" % d
        else:
            hole = "V←%s ⋄ W←1 ⋄ V←0" % self.pick(['⍳2000', '⍳20', "1000⍴'ab'", '⍳200000'])
        room = self.pick([0, 8, 64, 100, 160, 240, 400, 1000, 4096, 8192, 8400, 9000])
        return lines + ['H←0 ⋄ H←((⌊(⎕WA-%d)÷8)⌈0)⍴0.5' % room, hole,
                        self.pick([call, 'SUM %s' % call, '⍎\'%s\'' % call]), ')SI', '⍴⎕LC',
                        self.pick(['→⎕LC', '→', '⎕LC']), ')SIC', 'H←0']

    def redefine_case(self):
        """A function redefined, erased or copied in while it runs, on several levels of a recursion, within
        the line that calls it, or while it waits suspended; a callee's name turned into a variable."""
        f, g = self.uid('RD'), self.uid('RG')
        ws = self.uid('RW')
        k = self.r.randrange(0, 4)
        body_g = self.pick(['R←X+1', 'R←X,X', "R←X⍴'g'", 'R←⌽X', 'R←X÷X-2'])
        new_g = self.pick(['R←X×2', "R←'n',X", 'R←X-1', 'R←⍬', 'R←X÷0'])
        fx_g = self.fx(['R←%s X' % g, new_g])
        lines = ['∇R←%s X' % g, body_g, '∇']
        change = self.pick([fx_g, "⎕EX '%s'" % g, "⍎'%s'" % fx_g.replace("'", "''"),
                            "⎕EX '%s' ⋄ %s←%s" % (g, g, self.pick(['7', "'v'", '1 2'])),
                            self.fx(['R←%s N' % f, 'R←N×1000']), "⎕EX '%s'" % f, "⎕CY '%s'" % ws])
        at = self.pick(['N=%d' % k, 'N=0', '2|N'])
        shape = self.r.randrange(4)
        if shape == 0:
            # a recursion that changes a name at one depth and goes on using it
            lines += ['∇R←%s N' % f, 'R←%s N' % g, ':If %s ⋄ %s ⋄ :EndIf' % (at, change),
                      '→(N≤0)/0', 'R←R,%s N-1' % f, 'R←R,(%s N),N' % g, '∇']
        elif shape == 1:
            # the change between two uses on one line, read right to left
            mid = self.pick(['(⍴%s)' % fx_g, "(⎕EX '%s')" % g, "((%s←7)+⎕EX '%s')" % (g, g),
                             "(⍴⍎'%s')" % fx_g.replace("'", "''")])
            lines += ['∇R←%s N;I' % f, 'R←⍬', ':For I :In ⍳N', 'R←R,(%s I),%s,%s I' % (g, mid, g), ':EndFor', '∇']
        elif shape == 2:
            # a loop over the same call line, the callee changed at one turn
            lines += ['∇R←%s N;I' % f, "R←''", 'I←0', 'L:I←I+1', 'R←R,⍕%s I' % g,
                      ':If I=%d ⋄ %s ⋄ :EndIf' % (k + 1, change), '→(I<N)/L', '∇']
        else:
            # a callee that fails, changed while its caller and it wait, then resumed
            lines += ['∇R←%s N' % f, 'R←%s N' % g, 'R←R,%s N÷N-2' % g, 'R←R,%s N' % f if self.chance(0.3) else 'R←R,N',
                      '∇']
        lines += [')SIC', ')WSID %s' % ws, ')SAVE']
        arg = self.r.randrange(0, 6)
        lines += ['SUM %s %d' % (f, arg)]
        for _ in range(self.r.randrange(1, 5)):
            lines.append(self.pick([')SI', '⎕LC', '→⎕LC', '→⎕LC+1', fx_g, "⎕EX '%s'" % g, "⎕EX '%s'" % f,
                                    self.fx(['R←%s N' % f, 'R←N,N']), "(⎕NC '%s'),⎕NC '%s'" % (f, g),
                                    'SUM %s 2' % f, "⎕CY '%s'" % ws, '%s←3' % g, '→']))
        return lines + [')SIC', 'SUM %s %d' % (f, arg), ')SIC', ')CLEAR', ')LOAD %s' % ws,
                        'SUM %s %d' % (f, self.r.randrange(0, 6)), ')SIC']

    def bool_edge_case(self):
        """Boolean replicate, compress, indexing and column picks at word edges."""
        n = self.pick([0, 1, 7, 8, 9, 63, 64, 65, 127, 128, 129, 191, 192, 193, 255, 256, 257, 1000, 4095, 4096, 4097])
        b = 'B←%d⍴%s' % (n, self.pick(['0 1 1', '1', '0', '1 0', '(?%d⍴2)-1' % max(n, 1), '(?%d⍴9)=1' % max(n, 1),
                                        '64⍴1 0 0', '(63⍴1),0']))
        rows = self.pick([1, 2, 3, 5, 7, 64, 65])
        cols = self.pick([1, 7, 8, 63, 64, 65, 127, 129])
        ops = ['SUM %d/B' % self.pick([0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 31, 63, 64, 65, 100, 129]),
               'SUM %d⌿B' % self.pick([2, 8, 9, 64, 65]),
               'SUM (%s)/B' % self.pick(['B', '~B', '(⍴B)⍴2 0 1', '(⍴B)⍴3', '(⍴B)⍴0 1 64 65']),
               'SUM B[%s]' % self.pick(['?%d⍴⍴B' % self.pick([1, 7, 63, 64, 65, 1000]), '⌽⍳⍴B', '(⍳⍴B)⌊⍴B',
                                        '(⍴B)⍴⍳1⌈⍴B', '2×⍳⌊(⍴B)÷2', '⍳0']),
               'M←%d %d⍴B,1 0 0 1 ⋄ SUM M[;%s]' % (rows, cols, self.pick(['1', str(cols), '?%d⍴%d' % (cols, cols),
                                                                           '⌽⍳%d' % cols, '%d' % max(1, cols // 2)])),
               'M←%d %d⍴B,0 1 ⋄ SUM M[%s;]' % (rows, cols, self.pick(['1', str(rows), '⌽⍳%d' % rows])),
               'M←%d %d⍴B,1 ⋄ SUM %s/M' % (rows, cols, self.pick(['2', '(%d⍴1 0 1)' % cols, '0', '65'])),
               'M←%d %d⍴B,0 ⋄ SUM %s⌿M' % (rows, cols, self.pick(['2', '(%d⍴1 0 0)' % rows, '9'])),
               'SUM +\\%s' % self.pick(['(%d⍴4611686018427387904)' % n, '(%d⍴9223372036854775807 ¯1)' % n,
                                         '(%d⍴2*62)' % n, '(B×4611686018427387904)', '(%d⍴¯4611686018427387904)' % n,
                                         '(%d⍴1 2 3)' % n, '(⍳%d)' % n]),
               'SUM +\\(%d⍴%s),%s' % (self.pick([63, 64, 65, 2, 3]), self.pick(['3074457345618258602',
                                                                               '2305843009213693952', '¯1']),
                                       self.pick(['9223372036854775807', '¯9223372036854775807', '1', '1.5']))]
        return [b] + self.r.sample(ops, self.r.randrange(2, 6))

    def nested_simple_search_case(self):
        """A nested vector of simple scalars (and a few other items) against a simple vector, both ways."""
        scalars = ['0', '1', '¯1', '2', '5', '1.0', '0.0', '¯0.0', '1E¯14', '1+1E¯14', '1.5', '9007199254740993',
                   '9007199254740992', '¯9223372036854775807', '9223372036854775807', '4611686018427387904',
                   "'a'", "' '", '97', '(1=1)', '(1=0)', '(⊂1 2)', "(⊂'ab')", '⍬', '(,1)']
        pool = self.r.sample(scalars, self.r.randrange(3, 12))
        n1, n2 = self.pick(SEARCH_SIZES[:32]), self.pick(SEARCH_SIZES[:32])
        simple = self.pick(['%d⍴%s' % (n2, self.pick(['0 1 1', '1 2 3', '¯1 0 5 97', '9007199254740993 1',
                                                     '0.5 1 2', '(1=1)', '1.0 2', "'ab'"])),
                            '(?%d⍴9)-3' % n2, '1=?%d⍴2' % n2, '%d⍴¯9223372036854775807 0' % n2,
                            '%d⍴9223372036854775807 4611686018427387904' % n2, '⍳%d' % n2])
        lines = ['⎕CT←%s' % self.pick(CTS), 'P←%s' % ' '.join(pool), 'N←P[?%d⍴⍴P]' % n1, 'S←%s' % simple]
        ops = ['SUM N⍳S', 'SUM S⍳N', 'SUM S∊N', 'SUM N∊S', 'SUM N~S', 'SUM S~N', 'SUM N∩S', 'SUM S∩N', 'SUM N∪S',
               'SUM S∪N', 'SUM (⌽N)⍳S', 'SUM N⍳S,1.5', 'SUM (N,⊂1 2)⍳S', 'SUM (S+0.0)⍳N', 'SUM N⍳S×1+1E¯14']
        return lines + self.r.sample(ops, self.r.randrange(2, 7))

    def review_cases(self, focus):
        """The session's cases on redefinition while running, Boolean word edges and nested against simple
        searches; only those of the makers named with FOCUS, and more of them, when it is given."""
        makers = [self.redefine_case, self.bool_edge_case, self.nested_simple_search_case]
        if focus:
            makers = [m for m in makers if focus in m.__name__]
            return [self.pick(makers)() for _ in range(self.r.randrange(10, 30))] if makers else []
        return [self.pick(makers)() for _ in range(self.r.randrange(0, 4))]

    def form_cases(self, focus):
        """The session's cases on tolerant searches of nested numbers, rows of integers, room among holes
        and assignments within functions; only those of the makers named with FOCUS, and more of them."""
        makers = [self.wide_ct_nested_search_case, self.int_rows_search_case, self.room_display_case,
                  self.header_assign_case, self.call_room_case]
        if focus:
            makers = [m for m in makers if focus in m.__name__]
            return [self.pick(makers)() for _ in range(self.r.randrange(10, 30))] if makers else []
        return [self.pick(makers)() for _ in range(self.r.randrange(0, 4))]

    def name_cases(self, focus):
        """The session's cases on names, stores, full workspaces and recursion; only those of the makers
        named with FOCUS, and more of them, when it is given."""
        makers = [self.names_case, self.names_case, self.names_reuse_case, self.symbol_full_case, self.room_search_case,
                  self.room_search_case, self.room_deal_case, self.store_case, self.store_case, self.recursion_case, self.frame_case,
                  self.frame_case, self.branch_constant_case]
        if focus:
            makers = [m for m in makers if focus in m.__name__]
            return [self.pick(makers)() for _ in range(self.r.randrange(10, 30))] if makers else []
        return [self.pick(makers)() for _ in range(self.r.randrange(2, 7))]

    def call_cases(self, focus):
        """The session's cases on calls, values held in place and searches; only those of the makers
        named with FOCUS, and more of them, when it is given."""
        makers = [self.const_fn_case, self.const_result_case, self.argument_case, self.lexical_case, self.growth_case,
                  self.scalar_pair_case, self.scalar_pair_case, self.token_case, self.token_case,
                  self.suspended_case, self.shadow_case, self.resume_case, self.stop_trace_case, self.stack_case,
                  self.runaway_case, self.shared_case, self.shared_case, self.nested_search_case,
                  self.nested_search_case, self.simple_search_case, self.simple_search_case]
        if focus:
            makers = [m for m in makers if focus in m.__name__]
            return [self.pick(makers)() for _ in range(self.r.randrange(10, 30))] if makers else []
        return [self.pick(makers)() for _ in range(self.r.randrange(3, 10))]

    def wide_cases(self, focus):
        """The session's searches under a ⎕CT too large for buckets and of references; only those of the
        makers named with FOCUS, and more of them, when it is given."""
        makers = [self.wide_ct_search_case, self.wide_ct_search_case, self.reference_search_case]
        if focus:
            makers = [m for m in makers if focus in m.__name__]
            return [self.pick(makers)() for _ in range(self.r.randrange(10, 30))] if makers else []
        return [self.pick(makers)() for _ in range(self.r.randrange(0, 3))]

    def session(self, focus=None):
        big = self.big = self.chance(0.6)
        lines = ['⎕IO←%d' % self.pick([0, 1, 1]), '⎕CT←%s' % self.pick(['1E¯13', '0', '1E¯10', '1E¯13'])]
        if self.chance(0.3):
            lines.append('⎕PP←%d' % self.pick([15, 17, 5]))
        lines.append('\n'.join(SUM_LINES))
        lines += self.data_lines(big)
        cases = []
        fns = []
        for i in range(self.r.randrange(2, 5)):
            name = 'FN%d' % i
            lines_fn = self.loop_fn(name) if i % 3 < 2 else self.rec_fn(name)
            fns.append((name, lines_fn))
        for _ in range(self.r.randrange(20, 40)):
            k = self.r.randrange(14)
            if k < 8:
                cases.append([self.case()])
            elif k < 10:
                name, _ = self.pick(fns)
                arg = self.pick(['0', '1', '2', '7', '8', '63', '64', '65', '129'])
                cases.append(['%s %s' % (name, arg), ')SIC'])
            elif k < 12:
                cases.append([self.statement([name for name, _ in fns]), ')SIC'])
            elif k < 13:
                cases.append([self.pick(['⎕IO←0', '⎕IO←1', '⎕CT←0', '⎕CT←1E¯13', '⎕CT←1E¯10', '⎕WA'])])
            elif k < 14 and self.chance(0.4):
                # large results made again and again, near a full workspace
                n = self.pick(['100000', '500000', '1000000', '1500000', '2500000'])
                cases.append([self.pick(['H←%s⍴%s' % (n, self.pick(self.names)), 'H←H,H', 'H←⌽H', 'H←H+1',
                                         'H←0', 'SUM H', '⎕WA', 'H←%s⍴1.5' % n, 'G←H ⋄ H←0 ⋄ G←G,0',
                                         'H←(?%s⍴1E6)÷7' % n, 'SUM H⍳⌽H', 'SUM (⌽H)∊H+0.5', 'SUM (3|⍳⍴H)/H', 'SUM ⍉(1000,⌊(⍴H)÷1000)⍴H', 'SUM +/H', 'SUM ⌈\\H'])])
            else:
                cases.append(['Z←%s' % self.expr(2)])
        # drawn from a stream of their own, so a seed still makes the sessions it made before these came
        extra = Gen('calls-%d' % self.seed)
        extra.names, extra.by_length, extra.arrays, extra.big = self.names, self.by_length, self.arrays, big
        for c in extra.call_cases(focus):
            cases.insert(extra.r.randrange(len(cases) + 1), c)
        # searches under large tolerances and of references, from a stream of their own again
        wide = Gen('wide-%d' % self.seed)
        wide.names, wide.by_length, wide.arrays, wide.big = self.names, self.by_length, self.arrays, big
        for c in wide.wide_cases(focus):
            cases.insert(wide.r.randrange(len(cases) + 1), c)
        # searches of nested numbers, room among holes and assignments in functions, from a stream of
        # their own too
        forms = Gen('forms-%d' % self.seed)
        forms.names, forms.by_length, forms.arrays, forms.big = self.names, self.by_length, self.arrays, big
        for c in forms.form_cases(focus):
            cases.insert(forms.r.randrange(len(cases) + 1), c)
        named = Gen('names-%d' % self.seed)
        named.names, named.by_length, named.arrays, named.big = self.names, self.by_length, self.arrays, big
        named.table = 1026
        if named.chance(0.4):
            # a larger symbol table, set while the workspace has no names yet
            named.table = named.pick([2000, 5000, 32022])
            lines.insert(0, ')SYMBOLS %d' % named.table)
        for c in named.name_cases(focus):
            cases.insert(named.r.randrange(len(cases) + 1), c)
        # redefinition while running, Boolean word edges, nested against simple searches: a stream of their own
        edge = Gen('edges-%d' % self.seed)
        edge.names, edge.by_length, edge.arrays, edge.big = self.names, self.by_length, self.arrays, big
        for c in edge.review_cases(focus):
            cases.insert(edge.r.randrange(len(cases) + 1), c)
        return lines, fns, cases


def render(preamble, fns, cases):
    lines = list(preamble)
    for _, body in fns:
        lines.extend(body)
    for c in cases:
        lines.extend(c)
    return '\n'.join(lines) + '\n'


def differs(ref, new, text, timeout=TIMEOUT):
    """Whether both engines finish TEXT in time with different outputs, and the outputs (None: out of time)."""
    a = run_engine(ref, text, timeout)
    b = run_engine(new, text, timeout)
    return a is not None and b is not None and a != b, a, b


def reduce_case(ref, new, preamble, fns, cases):
    """Drop cases, functions and set-up lines while the session still differs."""
    parts = {'preamble': preamble, 'fns': fns, 'cases': cases}
    for key in ('cases', 'fns', 'preamble'):
        i = 0
        while i < len(parts[key]):
            trial = dict(parts)
            trial[key] = parts[key][:i] + parts[key][i + 1:]
            if trial['cases'] and differs(ref, new, render(**trial))[0]:
                parts = trial
            else:
                i += 1
    return parts['preamble'], parts['fns'], parts['cases']


def first_difference(a, b):
    a = (a or '<timeout>').split('\n')
    b = (b or '<timeout>').split('\n')
    for i in range(max(len(a), len(b))):
        x = a[i] if i < len(a) else '<end>'
        y = b[i] if i < len(b) else '<end>'
        if x != y:
            lo = max(0, i - 3)
            return '\n'.join(['  ' + l for l in a[lo:i]] + ['- ' + x, '+ ' + y])
    return ''


def check_session(args, seed):
    preamble, fns, cases = Gen(seed).session(args.focus)
    text = render(preamble, fns, cases)
    bad, a, b = differs(args.ref, args.new, text)
    if (a is None) != (b is None):
        # on a loaded machine one engine may miss the time by chance: give both more
        bad, a, b = differs(args.ref, args.new, text, SLOW_TIMEOUT)
        if (a is None) != (b is None):
            return seed, 'seed %d\n--- only the %s engine finished in %d s\n' % (
                seed, 'reference' if b is None else 'new', SLOW_TIMEOUT)
    if not bad:
        return seed, None if a is not None else SLOW
    print('seed %d differs; reducing' % seed, file=sys.stderr, flush=True)
    preamble, fns, cases = reduce_case(args.ref, args.new, preamble, fns, cases)
    text = render(preamble, fns, cases)
    _, a, b = differs(args.ref, args.new, text)
    return seed, 'seed %d\n--- session\n%s--- first difference (- reference, + new)\n%s\n' % (
        seed, text, first_difference(a, b))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--ref', required=True)
    ap.add_argument('--new', required=True)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--sessions', type=int, default=100)
    ap.add_argument('--jobs', type=int, default=3)
    ap.add_argument('--out')
    ap.add_argument('--focus', help='aim the added cases at the makers whose names hold this, such as search')
    ap.add_argument('--show', action='store_true', help='print the first session and stop')
    args = ap.parse_args()
    args.ref, args.new = os.path.abspath(args.ref), os.path.abspath(args.new)
    if args.show:
        print(render(*Gen(args.seed).session(args.focus)), end='')
        return 0
    seeds = [args.seed * 100000 + i for i in range(args.sessions)]
    found = []
    slow = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for seed, report in pool.map(lambda s: check_session(args, s), seeds):
            if report == SLOW:
                slow += 1
            elif report:
                found.append(report)
                print(report, flush=True)
    if args.out and found:
        with open(args.out, 'a') as f:
            f.write('\n'.join(found))
    print('%d sessions, %d with differences, %d too slow on both engines' % (len(seeds), len(found), slow))
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
