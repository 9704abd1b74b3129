#!/usr/bin/env python3
"""Runs every benchmark program with repetitions and random interleaving, then prints one table of
product/baseline ratios from bench/pairs.txt.

usage: tools/bench-table.py BUILD_DIR [--repetitions N] [--filter PROGRAM_SUBSTRING] [-- extra benchmark flags]
Ratios are of real time per iteration: the median ratio is median(product) / median(baseline); the range pairs
the fastest product repetition with the slowest baseline one and the other way round.
"""
import fnmatch
import glob
import json
import os
import statistics
import subprocess
import sys


def parse_args(argv):
    build, reps, filt, extra = None, 5, "", []
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--":
            extra = argv[i + 1:]
            break
        if a == "--repetitions":
            reps = int(argv[i + 1]); i += 2; continue
        if a == "--filter":
            filt = argv[i + 1]; i += 2; continue
        if build is None:
            build = a; i += 1; continue
        sys.exit(f"bench-table: unexpected argument {a!r}")
    if build is None:
        sys.exit(__doc__)
    return build, reps, filt, extra


def run_program(path, reps, extra, out_dir):
    name = os.path.basename(path)
    out = os.path.join(out_dir, name + ".json")
    cmd = [path, f"--benchmark_repetitions={reps}", "--benchmark_enable_random_interleaving=true",
           "--benchmark_out_format=json", f"--benchmark_out={out}", "--benchmark_color=false"] + extra
    print(f"== {name}", flush=True)
    rc = subprocess.call(cmd)
    if rc != 0:
        print(f"bench-table: {name} exited {rc}", file=sys.stderr)
    try:
        with open(out) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        print(f"bench-table: no results from {name}: {e}", file=sys.stderr)
        return {"benchmarks": []}


def times_by_name(results):
    """Real time per iteration (ns) of every repetition, by run name."""
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    by = {}
    for b in results.get("benchmarks", []):
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        by.setdefault(b["run_name"], []).append(b["real_time"] * scale.get(b.get("time_unit", "ns"), 1.0))
    return by


def matching(by, pattern):
    return sorted(n for n in by if fnmatch.fnmatchcase(n, pattern))


def fixed_time_ns(token):
    """The time of a baseline written =<number><unit>, in ns; None for a benchmark name."""
    if not token.startswith("="):
        return None
    for unit, scale in (("ns", 1.0), ("us", 1e3), ("ms", 1e6), ("s", 1e9)):
        if token.endswith(unit):
            return float(token[1:-len(unit)]) * scale
    sys.exit(f"bench-table: bad fixed baseline {token!r} (say =16.7ms)")


def main():
    build, reps, filt, extra = parse_args(sys.argv[1:])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    pairs = []
    with open(os.path.join(root, "bench", "pairs.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if len(line) == 3:
                pairs.append(tuple(line))
    out_dir = os.path.join(build, "bench-results")
    os.makedirs(out_dir, exist_ok=True)
    results = {}
    for path in sorted(glob.glob(os.path.join(build, "bench", "*", "bench_*"))):
        name = os.path.basename(path)
        if os.access(path, os.X_OK) and os.path.isfile(path) and filt in name:
            results[name] = times_by_name(run_program(path, reps, extra, out_dir))

    rows = []
    for prog, prod, base in pairs:
        by = results.get(prog)
        if by is None:
            continue
        fixed = fixed_time_ns(base)
        if fixed is not None:
            for p in matching(by, prod):
                pt = by[p]
                rows.append((prog, p, base, statistics.median(pt) / fixed, min(pt) / fixed, max(pt) / fixed, len(pt)))
            if not matching(by, prod):
                rows.append((prog, prod, base, None, None, None, 0))
            continue
        bases = matching(by, base)
        for p in matching(by, prod):
            # A product with args pairs with the baseline of the same args when there is one.
            suffix = p[len(prod.rstrip("*")):] if prod.endswith("*") else ""
            b = next((x for x in bases if suffix and x.endswith(suffix)), bases[0] if bases else None)
            if b is None:
                continue
            pt, bt = by[p], by[b]
            ratio = statistics.median(pt) / statistics.median(bt)
            rows.append((prog, p, b, ratio, min(pt) / max(bt), max(pt) / min(bt), len(pt)))
        if not matching(by, prod) or not bases:
            rows.append((prog, prod, base, None, None, None, 0))

    print()
    print(f"{'program':<20} {'product':<44} {'baseline':<44} {'ratio':>7}  range")
    for prog, p, b, r, lo, hi, n in rows:
        if r is None:
            print(f"{prog:<20} {p:<44} {b:<44} {'-':>7}  (missing)")
        else:
            print(f"{prog:<20} {p:<44} {b:<44} {r:7.2f}  {lo:.2f}-{hi:.2f} (n={n})")


if __name__ == "__main__":
    main()
