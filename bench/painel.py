#!/usr/bin/env python3
"""The pickup screen's benchmarks, on SQLite and PostgreSQL (bench/run.sh runs it; by hand:
bench/painel.py BUILD, with KIV_TEST_PG naming a server):

  1. the demo week (kiv-admin simulate as ./kiv demo: 6 days of 1,500 lines, a bulk finish on
     the third day) and the wait estimate's median absolute error on its finished orders;
  2. finish to TV: a customer order finished as a board finishes it (its orders' status and time
     written in one commit), timed from the return of the commit to the event that brings it to
     an open page (a raw event-stream client), p50 and p95;
  3. 100 open pages: the server's processor time (user + system, /proc) over a minute in which an
     order is finished every 3 seconds, as a share of one core; every page must get every state.

Knobs: PAINEL_FINISHES (30), PAINEL_PAGES (100), PAINEL_SECONDS (60), BENCH_KINDS, BENCH_OUT.
Writes BENCH_OUT/latest-painel.md (default bench/results) and prints it.
"""

import os
import re
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-release")
ADMIN = os.path.join(BUILD, "tools", "kiv-admin")
PAINEL = os.path.join(BUILD, "tools", "kiv-painel")
BENCH = os.path.join(BUILD, "bench", "kiv-bench")
FINISHES = int(os.environ.get("PAINEL_FINISHES", "30"))
PAGES = int(os.environ.get("PAINEL_PAGES", "100"))
SECONDS = int(os.environ.get("PAINEL_SECONDS", "60"))
KINDS = os.environ.get("BENCH_KINDS", "sqlite postgresql").split()
OUT = os.environ.get("BENCH_OUT", os.path.join(ROOT, "bench", "results"))
TICK = os.sysconf("SC_CLK_TCK")


def say(text):
    print(f"bench painel: {text}", file=sys.stderr, flush=True)


def pg():
    return dict(p.split("=", 1) for p in os.environ["KIV_TEST_PG"].split(";") if "=" in p)


class Store:
    def __init__(self, kind, work):
        self.kind, self.work = kind, work
        self.name = f"kivpainel_{kind}"
        subprocess.run([BENCH, "prepare", "--kind", kind, "--name", self.name, "--work", work], check=True)
        if kind == "sqlite":
            self.path = os.path.join(work, self.name + ".db")
            self.conexao = f"Provider=SQLite;Data Source={self.path}"
        else:
            s = pg()
            self.conexao = f"Provider=PostgreSQL;Server={s['Server']};Port={s['Port']};Database={self.name};User ID={s['User ID']}"
        self.env = dict(os.environ, KIV_HOST_DIR=work, KIV_CONEXAO=self.conexao)

    def admin(self, *args):
        subprocess.run([ADMIN, *args], env=self.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def sql(self, statement):
        """Runs one statement in its own commit; rows of a read as lists of texts."""
        if self.kind == "sqlite":
            with sqlite3.connect(self.path, timeout=30) as c:
                rows = c.execute(statement).fetchall()
            return [[("" if v is None else str(v)) for v in r] for r in rows]
        s = pg()
        out = subprocess.run(["psql", "-X", "-q", "-At", "-F", "\t", "-h", s["Server"], "-p", s["Port"], "-U", s["User ID"],
                              "-d", self.name, "-c", statement], capture_output=True, text=True, check=True)
        return [line.split("\t") for line in out.stdout.splitlines() if line]

    def drop(self):
        subprocess.run([BENCH, "drop", "--kind", self.kind, "--name", self.name, "--work", self.work],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Stream(threading.Thread):
    """One open page: an event-stream client counting states and noting when each label became ready."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.sock.sendall(b"GET /eventos HTTP/1.1\r\nHost: painel\r\nAccept: text/event-stream\r\n\r\n")
        self.states = 0
        self.ready_at = {}
        self.stop = False
        self.start()

    def run(self):
        buffer = b""
        try:
            while not self.stop:
                chunk = self.sock.recv(65536)
                if not chunk:
                    return
                buffer += chunk
                while b"\n\n" in buffer:
                    event, buffer = buffer.split(b"\n\n", 1)
                    if b"event: estado" in event:
                        now = time.monotonic()
                        self.states += 1
                        pronto = event.split(b'"pronto":', 1)[-1]
                        for label in re.findall(rb'"rotulo":"([^"]*)"', pronto):
                            self.ready_at.setdefault(label.decode(), now)
        except OSError:
            return

    def close(self):
        self.stop = True
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


def label_of(numbers, ticket):
    if ticket:
        return ticket
    n = min(numbers).lstrip("0")
    return n.rjust(3, "0")


def open_customer_orders(store):
    """Customer orders whose staged orders are all open: (key, numbers, label)."""
    rows = store.sql("SELECT NRPEDIDOKIV, DSCHAVEPEDKIV, IDSTATUSPEDKIV, COALESCE(CDSENHAPED, '') FROM PEDIDOKIV "
                     "WHERE CDFILIAL = '0001'")
    groups = {}
    for number, key, status, ticket in rows:
        parts = key.split("|")
        customer = "|".join(parts[:-1]) if (parts[0] == "C" and len(parts) == 3) or (parts[0] == "B" and len(parts) == 4) else key
        g = groups.setdefault(customer, {"numbers": [], "open": True, "ticket": ""})
        g["numbers"].append(number)
        g["open"] = g["open"] and status != "4"
        g["ticket"] = g["ticket"] or ticket.strip()
    return [(k, g["numbers"], label_of(g["numbers"], g["ticket"])) for k, g in groups.items() if g["open"]]


def finish(store, numbers):
    """The board's finish of those orders, in one commit: status 4, a time, the last update now."""
    now = time.strftime("%Y-%m-%d %H:%M:%S")
    assert all(re.fullmatch(r"[0-9]{1,10}", n) for n in numbers), numbers  # read from the database just before
    listed = ",".join(f"'{n}'" for n in numbers)
    cast = "" if store.kind == "sqlite" else "::timestamp"
    store.sql(f"UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4', QTTEMPOPEDKIV = '000800', DTULTATU = '{now}'{cast} "
              f"WHERE CDFILIAL = '0001' AND NRPEDIDOKIV IN ({listed})")
    return time.monotonic()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def quantile(values, p):
    values = sorted(values)
    if not values:
        return 0.0
    position = (len(values) - 1) * p
    low = int(position)
    high = min(low + 1, len(values) - 1)
    return values[low] + (position - low) * (values[high] - values[low])


def bench(kind, work):
    say(f"{kind}: a semana de demonstração")
    store = Store(kind, work)
    try:
        store.admin("simulate", "--dias-historico", "6", "--linhas-dia", "1500", "--quantidade", "0", "--seed", "1",
                    "--fechamento", "3")
        estimate = subprocess.run([BENCH, "estimativa", "--kind", kind, "--name", store.name, "--work", work],
                                  capture_output=True, text=True, check=True).stdout.strip().split(",")
        # today's orders, imported by a board that sees every sector
        store.admin("simulate", "--quantidade", str(FINISHES + SECONDS // 3 + 10), "--seed", "2")
        store.admin("getPedido", "--filial", "0001", "--caixa", "002")
        config = os.path.join(work, f"painel-{kind}.ini")
        with open(config, "w") as f:
            f.write("filial=0001\n")
        os.chmod(config, 0o600)
        painel = subprocess.Popen([PAINEL, "--porta", "0", "--config", config], env=store.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        try:
            port = int(re.search(rb":(\d+)/", painel.stdout.readline()).group(1))
            orders = open_customer_orders(store)
            say(f"{kind}: {len(orders)} pedidos de cliente em preparo; {FINISHES} finalizações cronometradas")
            page = Stream(port)
            time.sleep(1)
            delays, lost = [], 0
            for key, numbers, label in orders[:FINISHES]:
                if label in page.ready_at:
                    continue  # a label shown ready already (two sales with one ticket code) cannot be timed
                committed = finish(store, numbers)
                end = time.monotonic() + 10
                while label not in page.ready_at and time.monotonic() < end:
                    time.sleep(0.002)
                if label in page.ready_at:
                    delays.append((page.ready_at[label] - committed) * 1000)
                else:
                    lost += 1
                time.sleep(0.5 + (len(delays) % 3) * 0.5)
            page.close()
            rest = orders[FINISHES:]

            say(f"{kind}: {PAGES} páginas abertas por {SECONDS} s")
            pages = [Stream(port) for _ in range(PAGES)]
            time.sleep(2)
            before_states = [p.states for p in pages]
            cpu0, t0 = cpu_seconds(painel.pid), time.monotonic()
            changes = 0
            while time.monotonic() - t0 < SECONDS:
                if rest:
                    _, numbers, _ = rest.pop()
                    finish(store, numbers)
                    changes += 1
                time.sleep(3)
            cpu1, t1 = cpu_seconds(painel.pid), time.monotonic()
            time.sleep(1)
            got = [p.states - b for p, b in zip(pages, before_states)]
            for p in pages:
                p.close()
        finally:
            painel.terminate()
            painel.wait(timeout=20)
        return {
            "kind": kind, "orders": estimate[0], "estimated": estimate[1], "mae": estimate[2], "p90e": estimate[3],
            "actual": estimate[4], "samples": len(delays), "lost": lost, "p50": quantile(delays, 0.5), "p95": quantile(delays, 0.95),
            "share": (cpu1 - cpu0) / (t1 - t0), "pages": PAGES, "changes": changes,
            "min_states": min(got) if got else 0,
        }
    finally:
        store.drop()


def main():
    for program in (ADMIN, PAINEL, BENCH):
        if not os.access(program, os.X_OK):
            say(f"falta {program}")
            return 1
    work = tempfile.mkdtemp(prefix="kiv-bench-painel.")
    results = [bench(kind, work) for kind in KINDS]
    load = open("/proc/loadavg").read().split()[:3]
    lines = [
        "## Pickup screen (kiv-painel)",
        "",
        f"One run, {os.cpu_count()} cores (shared), load average {' / '.join(load)} at its end; build {os.path.basename(BUILD)}.",
        "Finish to TV: a customer order finished as a board finishes it (one commit), from the return of the",
        f"commit to the event that brings it to an open page. {PAGES} pages: the server's processor time over",
        f"{SECONDS} s with an order finished every 3 s, as a share of one core. Estimate: the wait estimate of every",
        "finished order of the demo week (its slowest product's median over the week, the order itself",
        "included) against the time it took, in whole minutes as the page shows it.",
        "",
        f"| Database | Finish to TV p50 | p95 | Finishes (not seen in 10 s) | {PAGES} pages, share of one core | States each page got (of changes) "
        "| Estimate: orders with one / finished | Median absolute error | p90 error | Median time taken |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for r in results:
        lines.append(f"| {'SQLite' if r['kind'] == 'sqlite' else 'PostgreSQL'} | {r['p50']:.0f} ms | {r['p95']:.0f} ms | "
                     f"{r['samples']} ({r['lost']}) | {100 * r['share']:.2f} % | {r['min_states']} ({r['changes']}) | "
                     f"{r['estimated']} / {r['orders']} | {r['mae']} min | {r['p90e']} min | {r['actual']} min |")
    lines.append("")
    checks = []
    for r in results:
        name = "SQLite" if r["kind"] == "sqlite" else "PostgreSQL"
        ok = r["p95"] <= 1000 and r["lost"] == 0
        checks.append(f"- {name}, finish to TV p95 {r['p95']:.0f} ms, {r['lost']} not seen (at most 1,000 ms, none lost) — "
                      f"**{'met' if ok else 'missed'}**")
    lines += checks + [""]
    text = "\n".join(lines)
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "latest-painel.md"), "w") as f:
        f.write(text)
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
