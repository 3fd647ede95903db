#!/usr/bin/env python3
"""Waits on glibc's loader locks during a headless start of the program, run after run.

The GL driver's load holds the dynamic loader's locks for tens of milliseconds (the TLS lock
while Mesa and LLVM are mapped and relocated, the load lock through their constructors too);
any thread that starts a thread, calls dlsym or first uses a thread-local with a destructor
meanwhile waits for it. This runs the program under `perf trace -e futex` with address-space
randomisation off (so the two locks inside ld.so's _rtld_global have fixed addresses), and
prints per run every wait on them longer than a millisecond: when, how long, which lock, and
whether the main thread waited. With --stacks, one more run prints each such wait's call stack.

Needs perf (Debian's linux-perf), which the project's set-up does not install.

Usage: loader_lock_waits.py <velmo> <game folder> [runs] [--stacks]
"""
import os
import re
import subprocess
import sys
import tempfile

# Offsets in ld.so (glibc 2.36, Debian 12): _rtld_global's dl_load_lock, dl_load_write_lock and
# dl_load_tls_lock, from the symbol's address and the struct's layout.
LOCKS = {0x33a28: 'load', 0x33a50: 'write', 0x33a78: 'tls'}


def loader_base():
    maps = subprocess.run(['setarch', 'x86_64', '-R', 'cat', '/proc/self/maps'], capture_output=True, text=True).stdout
    for line in maps.splitlines():
        if 'ld-linux-x86-64' in line:
            return int(line.split('-')[0], 16)
    sys.exit('ld.so not found in the maps')


def run_traced(velmo, game, home, out, stacks):
    command = ['setarch', 'x86_64', '-R', 'perf', 'trace', '-e', 'futex', '-o', out]
    if stacks:
        command += ['--call-graph', 'dwarf', '--max-stack', '14']
    command += ['--', velmo, '--headless', '--game', game, '--frames', '2']
    subprocess.run(command, env=dict(os.environ, VELMO_HOME=home), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def waits(path, base):
    """(start ms, duration ms, thread, lock, stack lines) of the waits on the loader's locks."""
    addresses = {base + offset: name for offset, name in LOCKS.items()}
    lines = open(path, errors='replace').read().splitlines()
    found, pending = [], {}
    begun = re.compile(r'\s*([\d.]+) \(\s*([\d.]*)( ms)?\s*\): (\S+)\s+futex\(uaddr: (0x[0-9a-f]+), op: WAIT')
    resumed = re.compile(r'\s*([\d.]+) \(\s*([\d.]+) ms\): (\S+)\s+\.\.\. \[continued\]: futex')

    def stack(at):
        out = []
        for line in lines[at + 1:]:
            if not line.startswith('      '):
                break
            out.append(line.strip())
        return out

    for at, line in enumerate(lines):
        m = begun.match(line)
        if m and int(m.group(5), 16) in addresses:
            lock = addresses[int(m.group(5), 16)]
            if m.group(2):
                found.append((float(m.group(1)), float(m.group(2)), m.group(4), lock, stack(at)))
            else:
                pending[(m.group(4), m.group(1))] = lock
            continue
        m = resumed.match(line)
        if m and (m.group(3), m.group(1)) in pending:
            found.append((float(m.group(1)), float(m.group(2)), m.group(3), pending.pop((m.group(3), m.group(1))),
                          stack(at)))
    return sorted(found)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    if len(args) < 2:
        sys.exit(__doc__)
    velmo, game = args[0], args[1]
    runs = int(args[2]) if len(args) > 2 else 5
    base = loader_base()
    with tempfile.TemporaryDirectory() as scratch:
        home = os.path.join(scratch, 'home')
        subprocess.run([velmo, '--headless', '--game', game, '--frames', '2'], env=dict(os.environ, VELMO_HOME=home),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # a warm shader cache
        rounds = [(r, False) for r in range(1, runs + 1)] + ([(runs + 1, True)] if '--stacks' in sys.argv else [])
        for number, stacks in rounds:
            out = os.path.join(scratch, 'trace-%d.txt' % number)
            run_traced(velmo, game, home, out, stacks)
            found = waits(out, base)
            text = open(out, errors='replace').read()
            # The trace's first event is the main thread's: the workers start later, from main.
            # (Not the lowest id: thread ids wrap around.)
            first = re.search(r' \S*/(\d+) ', text)
            main_thread = int(first.group(1)) if first else -1
            longer = [w for w in found if w[1] > 1]
            print('run %d: %d waits, longest %.1f ms%s' % (
                number, len(found), max([w[1] for w in found] or [0]),
                ''.join('; %s %.1f ms at %.1f ms (%s lock)' % (
                    'main thread' if int(w[2].split('/')[-1]) == main_thread else 'thread ' + w[2].split('/')[-1],
                    w[1], w[0], w[3]) for w in longer)))
            if stacks:
                for w in longer:
                    print('  %.1f ms, %s lock:' % (w[1], w[3]))
                    for frame in w[4]:
                        if not re.match(r'(futex|__GI___lll|lll_|___pthread_mutex|__futex)', frame):
                            print('    ' + frame[:110])


if __name__ == '__main__':
    main()
