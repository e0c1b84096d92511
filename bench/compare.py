#!/usr/bin/env python3
"""The before/after table of bench/compare.sh, from the rows kiv-bench run wrote for each build."""
import argparse
import csv
import math
import statistics


def p95(values):
    """Nearest rank, as the benchmark's own (bench/Statistics.h)."""
    if not values:
        return 0.0
    values = sorted(values)
    return values[max(0, min(len(values) - 1, math.ceil(0.95 * len(values)) - 1))]


def row_of(r):
    if int(r.get("stall_ms") or 0) > 0:
        return "s" + r["stall_ms"]
    return ("h" + r["days"]) if r["scenario"] == "history" else ("o" + r["orders"])


def title(row):
    if row.startswith("s"):
        return "rush, a server process of the board stopped %s ms as a refresh starts (each in turn)" % format(
            int(row[1:]), ",")
    if row.startswith("h"):
        return "rush + %s days" % format(int(row[1:]), ",")
    return "%s open orders" % format(int(row[1:]), ",")


def runs(file):
    out = {}
    with open(file, newline="") as f:
        for r in csv.DictReader(f):
            out.setdefault((r["db"], row_of(r)), []).append(r)
    return out


def num(r, column):
    text = (r.get(column) or "").strip()
    return float(text) if text else None


def samples(rs):
    return [float(v) for r in rs for v in r["samples_ms"].split(";") if v]


# what each line shows: its name, how it is drawn from a build's runs of a row, a format
METRICS = [
    ("refresh median, ms", lambda rs: statistics.median(samples(rs)), "%.1f"),
    ("refresh p95, ms", lambda rs: p95(samples(rs)), "%.1f"),
    ("statements per refresh", lambda rs: statistics.median(num(r, "statements") for r in rs), "%.0f"),
    ("window's thread blocked during a refresh, p95, ms", "blocked_p95_ms", "%.1f"),
    ("window's thread blocked per round (refresh + 200 ms idle), p95, ms", "round_blocked_p95_ms", "%.1f"),
    ("  the same, longest of the runs, ms", lambda rs: max(num(r, "round_blocked_max_ms") for r in rs), "%.1f"),
    ("key latency, all keys, p50, ms", "key_p50_ms", "%.2f"),
    ("key latency, all keys, p95, ms", "key_p95_ms", "%.2f"),
    ("key latency during a refresh, p50, ms", "key_during_p50_ms", "%.2f"),
    ("key latency during a refresh, p95, ms", "key_during_p95_ms", "%.2f"),
    ("keys posted during a refresh (lost)", lambda rs: sum(num(r, "keys_during") for r in rs), "%.0f"),
    ("peak memory, MB", "peak_mb", "%.1f"),
    ("server sessions per board", lambda rs: max((num(r, "sessions") for r in rs if num(r, "sessions") is not None),
                                                 default=None), "%.0f"),
]


def value(metric, rs):
    how = metric[1]
    if callable(how):
        return how(rs)
    values = [num(r, how) for r in rs if num(r, how) is not None]
    return statistics.median(values) if values else None


def per_run(metric, rs):
    """Each run's own figure, where a line has one: the spread between runs."""
    how = metric[1]
    if callable(how):
        if metric[0].startswith("refresh median"):
            return [statistics.median([float(v) for v in r["samples_ms"].split(";") if v]) for r in rs]
        return []
    return [num(r, how) for r in rs if num(r, how) is not None]


def main():
    a = argparse.ArgumentParser()
    for name in ("before", "after", "loads", "before-name", "after-name", "note"):
        a.add_argument("--" + name, default="")
    for name in ("seconds", "generation-seconds", "runs", "refreshes", "warmup", "keys", "key-every", "lines-per-day"):
        a.add_argument("--" + name, type=int, default=0)
    args = a.parse_args()
    before, after = runs(args.before), runs(args.after)
    loads = list(csv.DictReader(open(args.loads, newline=""))) if args.loads else []
    run_loads = [float(l["load1"]) for l in loads if l["when"] == "run"]

    print("# Before and after, one run\n")
    if args.note:
        print(args.note + "\n")
    print("- before: `%s`" % args.before_name)
    print("- after: `%s`" % args.after_name)
    print("- each row run %d times with each build, turn about (before, after, after, before, ...), each run a "
          "process of its own on a fresh copy of the same database; %d untimed refreshes, %d timed ones (no floor), "
          "then %d rounds of one refresh and 200 ms idle with a keypad key (6, 4, ...) posted to the window every "
          "%d ms from another thread, each timed from its posting until the window had handled it; history: %s sale "
          "lines a day" % (args.runs, args.warmup, args.refreshes, args.keys, args.key_every,
                           format(args.lines_per_day, ",")))
    print("- the figures: refresh median and p95 over every timed refresh of a build's runs; the other lines the "
          "median of the runs' own figures; in brackets each run's own, where a run has one")
    if loads:
        first = {l["when"]: l for l in loads}
        print("- load (uptime, 1 / 5 / 15 min): at the start %s, after generating the data %s, at the end %s; "
              "one-minute load before the runs %.1f to %.1f" % (
                  " / ".join(first["start"][k] for k in ("load1", "load5", "load15")),
                  " / ".join(first["generated"][k] for k in ("load1", "load5", "load15")),
                  " / ".join(first["end"][k] for k in ("load1", "load5", "load15")),
                  min(run_loads, default=0), max(run_loads, default=0)))
    print("- the whole run took %d s, %d s of it generating the data\n" % (args.seconds, args.generation_seconds))

    keys = sorted(set(before) | set(after), key=lambda k: (k[0] != "sqlite", "hos".index(k[1][0]), int(k[1][1:])))
    summary = [("refresh median, ms", "%.1f"), ("window's thread blocked per round (refresh + 200 ms idle), p95, ms", "%.1f"),
               ("key latency during a refresh, p95, ms", "%.1f"), ("peak memory, MB", "%.1f"),
               ("server sessions per board", "%.0f")]
    print("Before → after (after / before); the lines below give each figure and each run's own.\n")
    print("| Row | Database | refresh median, ms | window's thread blocked, p95, ms | key latency during a refresh, "
          "p95, ms | peak memory, MB | server sessions |")
    print("|---|---|---:|---:|---:|---:|---:|")
    by_name = {m[0]: m for m in METRICS}
    for db, row in keys:
        b, f = before.get((db, row), []), after.get((db, row), [])
        cells = []
        for name, fmt in summary:
            if (row.startswith("s") and name.startswith(("refresh", "peak"))) or (
                    db == "sqlite" and name.startswith("server")):
                cells.append("")
                continue
            vb = value(by_name[name], b) if b else None
            va = value(by_name[name], f) if f else None
            text = "%s → %s" % (fmt % vb if vb is not None else "?", fmt % va if va is not None else "?")
            if vb and va is not None:
                text += " (%.2f)" % (va / vb)
            cells.append(text)
        print("| %s | %s | %s |" % (title(row), "SQLite" if db == "sqlite" else "PostgreSQL", " | ".join(cells)))
    print()

    print("| Row | Database | | before | after | after / before |")
    print("|---|---|---|---:|---:|---:|")
    for db, row in keys:
        b, f = before.get((db, row), []), after.get((db, row), [])
        name = "SQLite" if db == "sqlite" else "PostgreSQL"
        for metric in METRICS:
            if metric[0].startswith("server sessions") and db == "sqlite":
                continue
            # a stalled server's row is its key rounds; its timed refreshes are the rush's
            if row.startswith("s") and metric[0].startswith(("refresh", "statements", "peak", "window's thread blocked during")):
                continue
            vb = value(metric, b) if b else None
            va = value(metric, f) if f else None
            fmt = metric[2]

            def shown(v, rs):
                if v is None:
                    return ""
                each = per_run(metric, rs)
                text = fmt % v
                if metric[0].startswith("keys posted"):
                    lost = sum(num(r, "keys_lost") or 0 for r in rs)
                    text += " (%d)" % lost
                elif len(each) > 1:
                    text += " (%s)" % ", ".join(fmt % e for e in each)
                return text

            ratio = "%.2f" % (va / vb) if vb and va is not None and not metric[0].startswith("keys posted") else ""
            print("| %s | %s | %s | %s | %s | %s |" % (title(row), name, metric[0], shown(vb, b), shown(va, f), ratio))
    print()


if __name__ == "__main__":
    main()
