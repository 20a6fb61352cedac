#!/usr/bin/env python3
"""stampwell.exe under Wine against references built with the same toolchain and started the
same way (wine PROGRAM), in interleaved pairs (the order alternating):

  one identifier per process: stampwell.exe -f plain against minimal_id.exe, a C program that
    prints one identifier (what is left is the cost of starting any executable there);
  10^7 identifiers in bulk: stampwell.exe -C N -f plain > /dev/null against random_bytes.exe N,
    BCryptGenRandom's bytes alone, drawn in the same blocks.

  start-up to a painted window: NuveltStampwell.exe against bare_window_manifest.exe, a bare
    Win32 window with the same four controls and the program's manifest (common controls 6,
    per-monitor DPI awareness), and against bare_window.exe, the same without a manifest (under
    Wine the common controls 6 that a manifest asks for are loaded and themed before the window
    shows: the difference between the two references is that cost, not the program's); each
    started as wine PROGRAM on the session's desktop and timed to its window's last X damage
    report (the Linux build's bench_startup, which measures the Qt window the same way).

Prints the medians, their ratios and the executables' sizes. The Wine session is the tests'
(scripts/wine-prefix.sh), started and stopped here.

usage: bench_windows.py [--pairs N] [--bulk-pairs M] [--count C] [--startup-pairs S]
                        [--host-build DIR] [BUILD_DIR]"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
source = os.path.dirname(os.path.dirname(here))
parser = argparse.ArgumentParser()
parser.add_argument("--pairs", type=int, default=100)
parser.add_argument("--bulk-pairs", type=int, default=5)
parser.add_argument("--count", type=int, default=10**7)
parser.add_argument("--startup-pairs", type=int, default=30)
parser.add_argument("--host-build", default=os.path.join(source, "build", "release"),
                    help="the Linux build whose bench/bench_startup times the windows")
parser.add_argument("build", nargs="?", default=os.path.join(source, "build", "windows"))
options = parser.parse_args()

stampwell = os.path.join(options.build, "src", "stampwell.exe")
minimal = os.path.join(options.build, "bench", "windows", "minimal_id.exe")
random_bytes = os.path.join(options.build, "bench", "windows", "random_bytes.exe")
window = os.path.join(options.build, "src", "NuveltStampwell.exe")
bare_window = os.path.join(options.build, "bench", "windows", "bare_window.exe")
bare_window_manifest = os.path.join(options.build, "bench", "windows",
                                    "bare_window_manifest.exe")
bench_startup = os.path.join(options.host_build, "bench", "bench_startup")
prefix = os.path.join(options.build, "wine")
env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
           WINEDLLOVERRIDES="mscoree,mshtml=", LANG="C.UTF-8")
session = os.path.join(source, "scripts", "wine-prefix.sh")


def timed(args, out):
    """Wall time and the processor time of the program's own process (user and system; the
    Wine server's share is not in it)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.perf_counter()
    done = subprocess.run(["wine", *args], env=env, stdout=out, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit("%s: status %d: %s" % (args[0], done.returncode, done.stderr.decode()))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return elapsed, cpu


def pairs(count, first, second, out):
    """Medians of wall and processor time of each, run in pairs, the order alternating."""
    a, b = [], []
    for i in range(count):
        if i % 2 == 0:
            a.append(timed(first, out))
            b.append(timed(second, out))
        else:
            b.append(timed(second, out))
            a.append(timed(first, out))
    return [(statistics.median(t[0] for t in runs), statistics.median(t[1] for t in runs))
            for runs in (a, b)]


def report(what, count, first, second, names, unit, scale):
    print("%s (%d pairs, medians):" % (what, count))
    for kind, i in (("wall", 0), ("processor", 1)):
        print("  %-9s %s %.*f %s, %s %.*f %s, ratio %.3f" % (
            kind, names[0], 1 if scale > 1 else 3, first[i] * scale, unit, names[1],
            1 if scale > 1 else 3, second[i] * scale, unit, first[i] / second[i]))


subprocess.run([session, "start", prefix], check=True)
try:
    # Warm: the files in the page cache, Wine's DLLs mapped once.
    for program in (stampwell, minimal):
        timed([program], subprocess.PIPE)
    one, reference = pairs(options.pairs, [stampwell, "-f", "plain"], [minimal],
                           subprocess.PIPE)
    report("one identifier per process", options.pairs, one, reference,
           ("stampwell.exe", "minimal_id.exe"), "ms", 1e3)
    with open(os.devnull, "wb") as null:
        bulk, drawn = pairs(options.bulk_pairs,
                            [stampwell, "-C", str(options.count), "-f", "plain"],
                            [random_bytes, str(options.count)], null)
    report("%d identifiers to /dev/null" % options.count, options.bulk_pairs, bulk, drawn,
           ("stampwell.exe", "BCryptGenRandom's bytes alone"), "s", 1)
    with open(os.path.join(prefix, "display")) as display:
        desktop = dict(env, DISPLAY=display.read().strip())
    for reference, what in ((bare_window_manifest, "with the program's manifest"),
                            (bare_window, "without a manifest")):
        print("start-up to a painted window (%d pairs), against the bare window %s:"
              % (options.startup_pairs, what), flush=True)
        subprocess.run([bench_startup, "--pairs", str(options.startup_pairs), "--launcher",
                        "wine", "--display", window, reference], env=desktop, check=True)
    for program in (stampwell, window, bare_window, bare_window_manifest):
        print("%s: %d bytes" % (os.path.basename(program), os.path.getsize(program)))
finally:
    subprocess.run([session, "stop", prefix], check=False)
