"""Runs the script workloads in bench/workloads/ in Pinotaru and its peers.

Usage: /usr/bin/python3 bench/run_workloads.py PINOTARU_EXECUTABLE

A workload NAME is NAME.pnt (Pinotaru, run headless) with NAME.tcl, NAME.py
and NAME.lua doing the same work, and NAME.out, the standard output every one
of them must print. The first line of NAME.pnt is a comment naming the
workload. NAME.args, when present, holds Pinotaru's command-line options (one
line), as it does for the script cases of the tests.

Every run gets a fresh temporary folder as its TMPDIR (removed afterwards),
so a workload that writes files writes them there; Pinotaru runs from a copy
of its script in that folder, which is then its base folder.

Before the timed runs, each workload's script runs once more in Pinotaru with
PINOTARU_NO_PLANS=1 (every text read afresh) and must print the same; set
BENCH_NO_PLANS=0 to skip that check.

The runs alternate (pinotaru, tcl, python, lua, pinotaru, ...) so that a
change in the machine's load touches every language alike. Each run is a fresh
process: its wall time is taken around the whole process (start-up
included) and its peak memory is its maximum resident set size (from
/usr/bin/time). A run whose output differs from NAME.out, or that fails, stops the
benchmark with an error. Printed: the median of each (wall time, CPU time
in user and system mode, peak memory), the ratio pinotaru / peer (above 1:
Pinotaru is slower or bigger), the geometric mean of the ratios over all
workloads, and for each pair of workloads that write the same work two ways
(PAIRS) the ratio of the second way's time to the first's.

Environment: BENCH_RUNS (runs per language, default 5), BENCH_TIMEOUT
(seconds per run, default 300), BENCH_WORKLOADS (names to run, separated by
commas; default all).
"""
import math
import os
import shutil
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

# The same work written two ways: (first way, second way, what differs).
# A script written either way should run about as fast.
PAIRS = [
    ('t', 'u', 'S+I*2 beside S+(I*2)'),
    ('v', 'w', 'I%10>=5 beside I%10が5以上'),
    ('f', 'x', 'call syntax 和(I,2) beside command form Iと2を和'),
    ('zg', 'zh', 'S+X*X*0.5-X*0.25 beside S+(X*X*0.5)-(X*0.25)'),
]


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
    """Runs argv; returns (seconds, peak KB, CPU seconds, stdout bytes, stderr bytes, status)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile(mode='r') as peak_file:
        # The child's peak memory and CPU time come from /usr/bin/time: a
        # process forked from this one would count this Python's own memory
        # as its peak.
        cmd = [TIME, '-q', '-f', '%M %U %S', '-o', peak_file.name] + argv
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
        lines = peak_file.read().strip().splitlines()
        fields = lines[-1].split() if lines else []
        try:
            peak, cpu = int(fields[0]), float(fields[1]) + float(fields[2])
        except (IndexError, ValueError):
            raise BenchError('%s: no peak memory from %s (%r)' % (' '.join(argv), TIME, lines))
        return elapsed, peak, cpu, out.read(), err.read(), code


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
    with open(os.path.join(WORKLOADS, name + '.pnt'), 'rb') as f:
        raw = f.readline().strip()
    # Scripts are Shift_JIS or UTF-8.
    try:
        first = raw.decode('utf-8')
    except UnicodeDecodeError:
        first = raw.decode('cp932', 'replace')
    return first.lstrip("'").strip() if first.startswith("'") else name


def options_of(name):
    path = os.path.join(WORKLOADS, name + '.args')
    if not os.path.exists(path):
        return []
    with open(path, encoding='utf-8') as f:
        return f.readline().split()


def run_in_folder(name, key, suffix, argv, timeout, env):
    """One run of a workload in a fresh temporary folder (its TMPDIR)."""
    folder = tempfile.mkdtemp(prefix='bench-%s-' % name)
    try:
        script = os.path.join(WORKLOADS, name + suffix)
        run_env = dict(env, TMPDIR=folder)
        if key == 'pinotaru':
            # From a copy, so that its base folder is the temporary one.
            base = os.path.join(folder, 'base')
            os.mkdir(base)
            script = shutil.copy(script, base)
            argv = argv + options_of(name)
        return run_once(argv + [script], timeout, run_env)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def check_no_plans(name, pinotaru, timeout, env):
    """The workload's script read afresh at every step prints the same."""
    expected = open(os.path.join(WORKLOADS, name + '.out'), 'rb').read()
    _, _, _, out, err, code = run_in_folder(name, 'pinotaru', '.pnt', [pinotaru], timeout,
                                            dict(env, PINOTARU_NO_PLANS='1'))
    if code != 0 or out != expected:
        raise BenchError(
            'workload %s: Pinotaru with PINOTARU_NO_PLANS=1 printed a wrong result (exit %d)\n'
            '  expected: %r\n  got:      %r\n  stderr:   %s'
            % (name, code, expected, out, err.decode('utf-8', 'replace').strip()))


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float('nan')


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
    cpus = {key: [] for key, *_ in languages}
    for _ in range(runs):
        for key, label, suffix, argv in languages:
            seconds, peak, cpu, out, err, code = run_in_folder(name, key, suffix, argv, timeout, env)
            if code != 0 or out != expected:
                raise BenchError(
                    'workload %s: %s printed a wrong result (exit %d)\n'
                    '  expected: %r\n  got:      %r\n  stderr:   %s'
                    % (name, label, code, expected, out, err.decode('utf-8', 'replace').strip()))
            times[key].append(seconds)
            peaks[key].append(peak)
            cpus[key].append(cpu)
    return ({k: statistics.median(v) for k, v in times.items()},
            {k: statistics.median(v) for k, v in peaks.items()},
            {k: statistics.median(v) for k, v in cpus.items()})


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
    check_plans = os.environ.get('BENCH_NO_PLANS', '1') != '0'
    print('workloads: %d runs of each language, alternating; median wall time '
          '(start-up included), CPU time (user + system) and peak RSS' % runs)
    print('ratio = pinotaru / peer (above 1: Pinotaru slower or bigger)')
    summary = []
    medians = {}
    for name in names:
        present = [lang for lang in languages if os.path.exists(os.path.join(WORKLOADS, name + lang[2]))]
        if present[0][0] != 'pinotaru' or not os.path.exists(os.path.join(WORKLOADS, name + '.out')):
            raise BenchError('workload %s lacks its .pnt or .out file' % name)
        t0 = time.perf_counter()
        if check_plans:
            check_no_plans(name, pinotaru, timeout, env)
        med_time, med_peak, med_cpu = bench_workload(name, present, runs, timeout, env)
        medians[name] = (med_time, med_cpu)
        print()
        print('-- %s: %s  (%.0f s)' % (name, title_of(name), time.perf_counter() - t0))
        print('  %-14s %10s %10s %10s %11s %11s %11s' % ('language', 'time', 'cpu', 'peak', 'time ratio',
                                                        'cpu ratio', 'mem ratio'))
        base_t, base_m, base_c = med_time['pinotaru'], med_peak['pinotaru'], med_cpu['pinotaru']
        row = {}
        for key, label, _, _ in present:
            t, m, c = med_time[key], med_peak[key], med_cpu[key]
            if key == 'pinotaru':
                print('  %-14s %8.3f s %8.3f s %7.1f MB' % (label, t, c, m / 1024))
            else:
                rt, rm, rc = base_t / t, base_m / m, base_c / c if c > 0 else float('nan')
                row[key] = (rt, rm, rc)
                print('  %-14s %8.3f s %8.3f s %7.1f MB %10.2fx %10.2fx %10.2fx' % (label, t, c, m / 1024, rt, rc, rm))
        summary.append((name, title_of(name), base_t, base_m, row))

    print()
    print('Geometric mean of pinotaru / peer over %d workloads:' % len(summary))
    for key, label, _, _ in peers:
        rows = [row[key] for *_, row in summary if key in row]
        print('  vs %-12s time %.2fx  cpu %.2fx  memory %.2fx' % (
            label, geometric_mean([r[0] for r in rows]),
            geometric_mean([r[2] for r in rows if r[2] == r[2] and r[2] > 0]),
            geometric_mean([r[1] for r in rows])))

    pairs = [p for p in PAIRS if p[0] in medians and p[1] in medians]
    if pairs:
        print()
        print('Pairs: the second way over the first (wall time, CPU time), Pinotaru beside Python')
        for first, second, what in pairs:
            cells = []
            for key in ('pinotaru', 'python'):
                if key in medians[first][0] and key in medians[second][0]:
                    cells.append('%s %.2fx (%.2fx)' % (key, medians[second][0][key] / medians[first][0][key],
                                                       medians[second][1][key] / max(medians[first][1][key], 1e-3)))
            print('  %s / %s: %s: %s' % (second, first, what, ', '.join(cells)))

    print()
    print('Summary: pinotaru / peer, median wall time (peak memory in brackets)')
    print()
    print('| workload | Pinotaru | ' + ' | '.join('vs ' + label for _, label, _, _ in peers) + ' |')
    print('| --- | --- | ' + ' | '.join('---' for _ in peers) + ' |')
    for name, title, base_t, base_m, row in summary:
        cells = []
        for key, *_ in peers:
            if key in row:
                rt, rm, _ = row[key]
                cells.append('%.1fx (%.1fx)' % (rt, rm))
            else:
                cells.append('-')
        print('| %s | %.3f s, %.0f MB | %s |' % (title, base_t, base_m / 1024, ' | '.join(cells)))
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main(sys.argv))
    except BenchError as e:
        print('bench: ' + str(e), file=sys.stderr)
        sys.exit(1)
