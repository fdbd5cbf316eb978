"""Runs the script workloads in bench/workloads/ in Pinotaru and its peers.

Usage: /usr/bin/python3 bench/run_workloads.py PINOTARU_EXECUTABLE

A workload NAME is NAME.pnt (Pinotaru, run headless) with NAME.tcl, NAME.py
and NAME.lua doing the same work, and NAME.out, the standard output every one
of them must print. The first line of NAME.pnt is a comment naming the
workload.

The runs alternate (pinotaru, tcl, python, lua, pinotaru, ...) so that a
change in the machine's load touches every language alike. Each run is a fresh
process: its wall time is taken around the whole process (start-up
included) and its peak memory is its maximum resident set size (from
/usr/bin/time). A run whose output differs from NAME.out, or that fails, stops the
benchmark with an error. Printed: the median of each, and the ratio
pinotaru / peer (above 1: Pinotaru is slower or bigger).

Environment: BENCH_RUNS (runs per language, default 5), BENCH_TIMEOUT
(seconds per run, default 300), BENCH_WORKLOADS (names to run, separated by
commas; default all).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import signal
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WORKLOADS = os.path.join(HERE, 'workloads')
TIME = '/usr/bin/time'

# (key, label, suffix, argv before the script); the first is the subject.
LANGUAGES = [
    ('pinotaru', 'Pinotaru', '.pnt', None),
    ('tcl', 'Tcl', '.tcl', ['/usr/bin/tclsh8.6']),
    ('python', 'Python', '.py', ['/usr/bin/python3']),
    ('lua', 'Lua', '.lua', ['/usr/bin/lua5.4']),
]

# Workloads whose names sort first run first; the start-up one is the
# baseline that every other time includes.
ORDER = ['startup']


class BenchError(Exception):
    pass


def child_env():
    env = dict(os.environ)
    env['PINOTARU_HEADLESS'] = '1'
    # Peers print UTF-8 whatever the caller's locale; Pinotaru reads its
    # UTF-8 scripts by itself.
    env['LC_ALL'] = 'C.UTF-8'
    env['PYTHONIOENCODING'] = 'utf-8'
    env.pop('PYTHONSTARTUP', None)
    env.pop('LUA_INIT', None)
    env.pop('LUA_INIT_5_4', None)
    return env


def run_once(argv, timeout, env):
    """Runs argv; returns (seconds, peak KB, stdout bytes, stderr bytes, status)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile(mode='r') as peak_file:
        # The child's peak memory comes from /usr/bin/time: a process forked
        # from this one would count this Python's own memory as its peak.
        cmd = [TIME, '-q', '-f', '%M', '-o', peak_file.name] + argv
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env,
                                start_new_session=True)
        # A blocking wait (a wait with a timeout polls, and would blur the
        # time); a timer kills a run that hangs.
        timed_out = []

        def kill():
            timed_out.append(True)
            os.killpg(proc.pid, signal.SIGKILL)

        timer = threading.Timer(timeout, kill)
        timer.start()
        try:
            code = proc.wait()
        finally:
            timer.cancel()
        if timed_out:
            raise BenchError('%s: no end after %g s' % (' '.join(argv), timeout))
        elapsed = time.perf_counter() - start
        out.seek(0)
        err.seek(0)
        peak = peak_file.read().strip().splitlines()
        if not peak or not peak[-1].isdigit():
            raise BenchError('%s: no peak memory from %s (%r)' % (' '.join(argv), TIME, peak))
        return elapsed, int(peak[-1]), out.read(), err.read(), code


def workload_names():
    names = sorted(f[:-4] for f in os.listdir(WORKLOADS) if f.endswith('.pnt'))
    names.sort(key=lambda n: (ORDER.index(n) if n in ORDER else len(ORDER), n))
    wanted = os.environ.get('BENCH_WORKLOADS', '').strip()
    if wanted:
        chosen = [w.strip() for w in wanted.split(',') if w.strip()]
        unknown = [w for w in chosen if w not in names]
        if unknown:
            raise BenchError('no such workload: %s (have: %s)' % (', '.join(unknown), ', '.join(names)))
        names = [n for n in names if n in chosen]
    return names


def title_of(name):
    with open(os.path.join(WORKLOADS, name + '.pnt'), encoding='utf-8') as f:
        first = f.readline().strip()
    return first.lstrip("'").strip() if first.startswith("'") else name


def versions(pinotaru):
    found = {'pinotaru': os.path.relpath(pinotaru)}
    probes = {
        'tcl': (['/usr/bin/tclsh8.6'], b'puts [info patchlevel]\n'),
        'python': (['/usr/bin/python3', '-c', 'import platform; print(platform.python_version())'], b''),
        'lua': (['/usr/bin/lua5.4', '-e', 'print(_VERSION)'], b''),
    }
    for key, (argv, stdin) in probes.items():
        try:
            r = subprocess.run(argv, input=stdin, capture_output=True, timeout=30)
            found[key] = r.stdout.decode('utf-8', 'replace').strip() or '?'
        except OSError:
            found[key] = None
    return found


def bench_workload(name, languages, runs, timeout, env):
    expected = open(os.path.join(WORKLOADS, name + '.out'), 'rb').read()
    times = {key: [] for key, *_ in languages}
    peaks = {key: [] for key, *_ in languages}
    for _ in range(runs):
        for key, label, suffix, argv in languages:
            script = os.path.join(WORKLOADS, name + suffix)
            seconds, peak, out, err, code = run_once(argv + [script], timeout, env)
            if code != 0 or out != expected:
                raise BenchError(
                    'workload %s: %s printed a wrong result (exit %d)\n'
                    '  expected: %r\n  got:      %r\n  stderr:   %s'
                    % (name, label, code, expected, out, err.decode('utf-8', 'replace').strip()))
            times[key].append(seconds)
            peaks[key].append(peak)
    return ({k: statistics.median(v) for k, v in times.items()},
            {k: statistics.median(v) for k, v in peaks.items()})


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    pinotaru = os.path.abspath(argv[1])
    runs = int(os.environ.get('BENCH_RUNS', '5'))
    timeout = float(os.environ.get('BENCH_TIMEOUT', '300'))
    if runs < 1:
        raise BenchError('BENCH_RUNS must be at least 1')
    if not os.access(pinotaru, os.X_OK):
        raise BenchError('no pinotaru executable at %s' % pinotaru)
    env = child_env()
    found = versions(pinotaru)
    languages = []
    for key, label, suffix, cmd in LANGUAGES:
        if key == 'pinotaru':
            cmd = [pinotaru]
        elif found[key] is None:
            raise BenchError('%s is not installed (%s); bench/install-peers installs it' % (label, cmd[0]))
        else:
            label = '%s %s' % (label, found[key].replace('Lua ', ''))
        languages.append((key, label, suffix, cmd))
    peers = languages[1:]

    names = workload_names()
    print('workloads: %d runs of each language, alternating; median wall time '
          '(start-up included) and median peak RSS' % runs)
    print('ratio = pinotaru / peer (above 1: Pinotaru slower or bigger)')
    summary = []
    for name in names:
        present = [lang for lang in languages if os.path.exists(os.path.join(WORKLOADS, name + lang[2]))]
        if present[0][0] != 'pinotaru' or not os.path.exists(os.path.join(WORKLOADS, name + '.out')):
            raise BenchError('workload %s lacks its .pnt or .out file' % name)
        t0 = time.perf_counter()
        med_time, med_peak = bench_workload(name, present, runs, timeout, env)
        print()
        print('-- %s: %s  (%.0f s)' % (name, title_of(name), time.perf_counter() - t0))
        print('  %-14s %10s %10s %12s %12s' % ('language', 'time', 'peak', 'time ratio', 'mem ratio'))
        base_t, base_m = med_time['pinotaru'], med_peak['pinotaru']
        row = {}
        for key, label, _, _ in present:
            t, m = med_time[key], med_peak[key]
            if key == 'pinotaru':
                print('  %-14s %8.3f s %7.1f MB' % (label, t, m / 1024))
            else:
                rt, rm = base_t / t, base_m / m
                row[key] = (rt, rm)
                print('  %-14s %8.3f s %7.1f MB %11.2fx %11.2fx' % (label, t, m / 1024, rt, rm))
        summary.append((name, title_of(name), base_t, row))

    print()
    print('Summary: pinotaru / peer, median wall time (peak memory in brackets)')
    print()
    print('| workload | Pinotaru | ' + ' | '.join('vs ' + label for _, label, _, _ in peers) + ' |')
    print('| --- | --- | ' + ' | '.join('---' for _ in peers) + ' |')
    for name, title, base_t, row in summary:
        cells = []
        for key, *_ in peers:
            if key in row:
                rt, rm = row[key]
                cells.append('%.1fx (%.1fx)' % (rt, rm))
            else:
                cells.append('-')
        print('| %s | %.3f s | %s |' % (title, base_t, ' | '.join(cells)))
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main(sys.argv))
    except BenchError as e:
        print('bench: ' + str(e), file=sys.stderr)
        sys.exit(1)
