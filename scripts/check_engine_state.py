#!/usr/bin/env python3
"""Stops the build at a writable variable of the engine that is not listed.

An interpreter's working state belongs to its task (engine/runtime/
task_state.h); what the engine keeps at namespace scope besides is
process-wide and listed, with why, in the allow-list file.  This reads the
symbol tables of the engine's objects (archives or object files) and fails,
naming them, when a variable in writable data (initialised, zeroed or
thread-local) is not in the list.  The list names each variable with the
unit that defines it (`heap.cpp (anonymous namespace)::stress`), so that
a unit's own variable never passes for another's of the same name.

usage: check_engine_state.py ALLOW_LIST OBJECT...
"""
import os
import re
import subprocess
import sys

WRITABLE = ('.data', '.bss', '.tdata', '.tbss')
# Data the compiler makes for itself (the address sanitizer's one-definition
# markers among it).
COMPILER_MADE = ('DW.ref.', 'guard variable for ', '__tls_guard', '.hidden DW.ref.', '__odr_asan.')


# objdump's line before each object's symbols, in an archive or alone.
OBJECT_HEADER = re.compile(r'^(\S+):\s+file format ')


def writable(section):
    if section.startswith('.data.rel.ro'):
        return False
    return any(section == s or section.startswith(s + '.') for s in WRITABLE)


def unit_of(member):
    """The source unit of an object file: heap.cpp for .../heap.cpp.o."""
    name = os.path.basename(member)
    return name[:-2] if name.endswith('.o') else name


def variables(path):
    """(unit, name) of each writable variable the objects define."""
    listing = subprocess.run(['objdump', '-t', '-C', path], check=True, capture_output=True, text=True).stdout
    unit = unit_of(path)
    for line in listing.splitlines():
        member = OBJECT_HEADER.match(line)
        if member:
            unit = unit_of(member.group(1))
            continue
        if '\t' not in line:
            continue
        head, _, rest = line.partition('\t')
        fields = head.split()
        if len(fields) < 3:
            continue
        section = fields[-1]
        flags = head[len(fields[0]):].strip()
        if flags.startswith('l    d') or flags.startswith('d'):
            continue  # a section's own symbol
        if not writable(section):
            continue
        name = rest.split(None, 1)[1] if len(rest.split(None, 1)) == 2 else ''
        if name.startswith('.hidden '):
            name = name[len('.hidden '):]
        if not name or name.startswith(COMPILER_MADE):
            continue
        yield unit, name


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    allowed = set()
    with open(sys.argv[1], encoding='utf-8') as listed:
        for line in listed:
            line = line.strip()
            if line and not line.startswith('#'):
                unit, _, name = line.partition(' ')
                allowed.add((unit, name.strip()))
    unlisted = sorted({found for path in sys.argv[2:] for found in variables(path)} - allowed)
    if unlisted:
        print('The engine keeps mutable state outside its task state (engine/runtime/task_state.h):', file=sys.stderr)
        for unit, name in unlisted:
            print('  %s %s' % (unit, name), file=sys.stderr)
        print('Move it into the task state, or list it in %s if it is process-wide and constant '
              'once the program has started.' % sys.argv[1], file=sys.stderr)
        sys.exit(1)


if __name__ == '__main__':
    main()
