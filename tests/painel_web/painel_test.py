#!/usr/bin/env python3
"""The pickup screen's server and pages, on SQLite and on the PostgreSQL of ./kiv test: kiv-painel
run as a process, its pages in Debian's chromium through chromium-driver, the orders written by
kiv-admin as a board writes them, hostile requests sent over raw sockets.

Environment: KIV_BUILD_DIR (the build folder, set by CTest), KIV_TEST_PG (the test server's
connection string; without it the PostgreSQL cases fail, as the other PostgreSQL tests do).
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request

BUILD = os.environ.get("KIV_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PAINEL = os.path.join(BUILD, "tools", "kiv-painel")
ADMIN = os.path.join(BUILD, "tools", "kiv-admin")
PIN = "4321"
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def wait_for(condition, timeout, interval=0.05, what="condition"):
    """Polls condition until it gives a true value, which it returns; fails after timeout."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"{what} not met within {timeout} s")
        time.sleep(interval)


def pg_settings():
    text = os.environ.get("KIV_TEST_PG")
    if not text:
        raise AssertionError("KIV_TEST_PG is not set; PostgreSQL tests need a server (run them with ./kiv test)")
    return dict(part.split("=", 1) for part in text.split(";") if "=" in part)


class Store:
    """A fresh database with the demo base and its eight kitchen orders, made by kiv-admin."""

    def __init__(self, kind, history_days=0):
        self.kind = kind
        self.dir = tempfile.mkdtemp(prefix="kiv-painel-")
        if kind == "sqlite":
            self.path = os.path.join(self.dir, "kiv.db")
            self.conexao = f"Provider=SQLite;Data Source={self.path}"
        else:
            pg = pg_settings()
            self.pg = pg
            self.db = f"kiv_painel_{os.getpid()}_{int(time.time() * 1000) % 100000000}"
            self.psql("postgres", f"CREATE DATABASE {self.db}")
            self.conexao = (f"Provider=PostgreSQL;Server={pg['Server']};Port={pg['Port']};Database={self.db};"
                            f"User ID={pg['User ID']}")
        if history_days:
            # finished orders of the days before, as ./kiv demo stages them: the estimate's history
            self.admin("demo-data")
            self.admin("simulate", "--dias-historico", str(history_days), "--linhas-dia", "400", "--quantidade", "0",
                       "--seed", "1")
        self.admin("demo-data", "--pedidos")

    def psql(self, database, sql):
        pg = self.pg
        out = subprocess.run(["psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", pg["Server"], "-p", pg["Port"],
                              "-U", pg["User ID"], "-d", database, "-F", "\t", "-c", sql],
                             capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise AssertionError(f"psql failed: {out.stderr}")
        return out.stdout

    def query(self, sql):
        """Rows of a read, as lists of texts (reads only: every write goes through kiv-admin)."""
        if self.kind == "sqlite":
            out = subprocess.run(["sqlite3", "-separator", "\t", self.path, sql], capture_output=True, text=True, timeout=60)
            if out.returncode != 0:
                raise AssertionError(out.stderr)
            text = out.stdout
        else:
            text = self.psql(self.db, sql)
        return [line.split("\t") for line in text.splitlines() if line]

    def admin(self, *args):
        env = dict(os.environ, KIV_HOST_DIR=self.dir)
        out = subprocess.run([ADMIN, *args, "--conexao", self.conexao], capture_output=True, text=True, env=env, timeout=120)
        if out.returncode != 0:
            raise AssertionError(f"kiv-admin {' '.join(args)}: {out.returncode}\n{out.stdout}\n{out.stderr}")
        return out.stdout

    def finish(self, numero):
        """Finishes a staged order as a board does."""
        self.admin("setUpdStatusVenda", "0001", numero, "4", "000900")

    def recover(self, numero):
        self.admin("setStatusPedidoRec", "0001", numero)

    def close(self):
        if self.kind != "sqlite":
            self.psql("postgres", f"DROP DATABASE IF EXISTS {self.db} WITH (FORCE)")
        shutil.rmtree(self.dir, ignore_errors=True)


class Painel:
    """kiv-painel as a process, on a port of its own choosing (or the one given)."""

    def __init__(self, store, port=0, config=None, conexao=None):
        self.store = store
        self.config = os.path.join(store.dir, "KIVPAINEL.INI")
        if config is not None or not os.path.exists(self.config):
            with open(self.config, "w") as f:
                f.write(config if config is not None else f"filial=0001\ncaixa=009\npin={PIN}\nminutos_pronto=10\n")
            os.chmod(self.config, 0o600)
        env = dict(os.environ, KIV_HOST_DIR=store.dir)
        self.log = open(os.path.join(store.dir, "painel.log"), "ab")
        self.process = subprocess.Popen([PAINEL, "--porta", str(port), "--config", self.config,
                                         "--conexao", conexao or store.conexao],
                                        stdout=subprocess.PIPE, stderr=self.log, env=env)
        line = self.process.stdout.readline().decode()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.process.kill()
            raise AssertionError(f"kiv-painel did not start: {line!r}")
        self.port = int(match.group(1))
        self.url = f"http://127.0.0.1:{self.port}"

    def get(self, path, data=None, headers=None):
        """(status, headers, body) of a request; errors are answers too."""
        request = urllib.request.Request(self.url + path, data=data, headers=headers or {})
        try:
            with urllib.request.urlopen(request, timeout=15) as r:
                return r.status, dict(r.headers), r.read()
        except urllib.error.HTTPError as e:
            return e.code, dict(e.headers), e.read()

    def estado(self):
        return json.loads(self.get("/estado")[2])

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.log.close()
        return self.process.returncode


def browser(width, height):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--autoplay-policy=no-user-gesture-required", f"--window-size={width},{height}",
                "--hide-scrollbars", "--lang=pt-BR"):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_window_size(width, height)
    return driver


def labels(driver, column):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll(arguments[0] + ' .rotulo')).map(e => e.textContent)", f"#lista-{column}")


class PainelBrowser:
    """The page in a real browser against a real server, for one kind of database."""
    kind = None

    @classmethod
    def setUpClass(cls):
        # undone in reverse order also when a later step fails
        cls.store = Store(cls.kind)
        cls.addClassCleanup(cls.store.close)
        cls.painel = Painel(cls.store)
        cls.addClassCleanup(lambda: cls.painel.stop())
        cls.driver = browser(1920, 1080)
        cls.addClassCleanup(cls.driver.quit)

    def open_page(self):
        self.driver.get(self.painel.url + "/")
        wait_for(lambda: self.driver.execute_script("return window.kivPainel && window.kivPainel.estados > 0"), 15,
                 what="first state on the page")

    def number(self, n):
        return f"{n:010d}"

    def test_1_page_loads_and_shows_the_orders_in_preparation(self):
        self.open_page()
        headings = self.driver.execute_script("return Array.from(document.querySelectorAll('h1')).map(e => e.textContent)")
        self.assertEqual(headings, ["Em preparo", "Pronto"])
        shown = labels(self.driver, "preparo")
        self.assertIn("001", shown)
        self.assertIn("R1318", shown)  # a ticket code names its order
        self.assertEqual(labels(self.driver, "pronto"), [])
        self.assertTrue(self.driver.execute_script("return document.getElementById('sem-conexao').hidden"))
        # nothing refused by the page's own policy, nothing failing
        severe = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(severe, [])

    def test_2_a_finish_moves_the_number_to_ready_and_calls_it_with_the_chime(self):
        self.open_page()
        before = self.driver.execute_script("return window.kivPainel.sons")
        # spoken calls are off unless the settings ask
        self.driver.execute_script("window.kivFalas = []; speechSynthesis.speak = u => kivFalas.push(u.text);")
        self.store.finish(self.number(2))
        finished = time.monotonic()
        wait_for(lambda: "002" in labels(self.driver, "pronto"), 10, interval=0.02, what="002 ready on the page")
        elapsed = time.monotonic() - finished
        print(f"{self.kind}: finish to page {elapsed * 1000:.0f} ms")
        # the bound is one second; the margin keeps a loaded machine from failing it
        self.assertLess(elapsed, 3.0)
        self.assertNotIn("002", labels(self.driver, "preparo"))
        # the call: full size, the chime's hook
        wait_for(lambda: self.driver.execute_script("return window.kivPainel.chamadas.includes('002')"), 5, what="call of 002")
        self.assertGreater(self.driver.execute_script("return window.kivPainel.sons"), before)
        self.assertEqual(self.driver.execute_script(
            "return document.getElementById('chamada').hidden ? null : document.getElementById('chamada-rotulo').textContent"),
            "002")
        wait_for(lambda: self.driver.execute_script("return document.getElementById('chamada').hidden"), 10,
                 what="the call ends")
        self.assertEqual(self.driver.execute_script("return window.kivFalas"), [])

    def test_3_sizes_hold_at_both_screens(self):
        self.store.finish(self.number(6))
        self.store.finish(self.number(7))
        for width, height in ((1280, 720), (1920, 1080)):
            # the page's own area at the TV's size, whatever the browser's frame takes
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                        {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
            self.open_page()
            self.assertEqual(self.driver.execute_script("return [window.innerWidth, window.innerHeight]"), [width, height])
            wait_for(lambda: "006" in labels(self.driver, "pronto"), 10, what="006 ready")
            inner, ready, sides = self.driver.execute_script("""
                const r = document.querySelector('#lista-pronto .rotulo');
                const a = document.getElementById('preparo').getBoundingClientRect();
                const b = document.getElementById('pronto').getBoundingClientRect();
                return [window.innerHeight, r.getBoundingClientRect().height,
                        [a.left, a.right, b.left, b.right, window.innerWidth]];""")
            self.assertGreaterEqual(ready / inner, 0.08, f"{width}x{height}")
            left_a, right_a, left_b, right_b, inner_width = sides
            self.assertLessEqual(right_a, left_b + 1)
            self.assertLessEqual(right_b, inner_width + 1)
            # every ready number drawn lies inside its column
            overflow = self.driver.execute_script("""
                const col = document.getElementById('lista-pronto').getBoundingClientRect();
                return Array.from(document.querySelectorAll('#lista-pronto .pedido')).filter(e => {
                    const r = e.getBoundingClientRect(); return r.bottom > col.bottom + 1 || r.right > col.right + 1; }).length;""")
            self.assertEqual(overflow, 0, f"{width}x{height}")

    def test_4_a_counter_mark_removes_the_number(self):
        self.store.finish(self.number(8))
        self.open_page()
        tv = self.driver.current_window_handle
        wait_for(lambda: "008" in labels(self.driver, "pronto"), 10, what="008 ready")
        self.driver.switch_to.new_window("tab")
        try:
            self.driver.get(self.painel.url + "/balcao")
            wait_for(lambda: self.driver.execute_script(
                "return Array.from(document.querySelectorAll('#prontos button')).map(b => b.textContent).includes('008')"),
                10, what="008 on the counter")
            pin = self.driver.find_element("id", "pin")
            numero = self.driver.find_element("id", "numero")
            message = self.driver.find_element("id", "mensagem")
            # a wrong PIN writes nothing
            pin.send_keys("9999")
            numero.send_keys("008\n")
            wait_for(lambda: message.text == "PIN incorreto.", 10, what="wrong PIN refused")
            self.assertEqual(self.store.query("SELECT COUNT(*) FROM ENTREGAKIV"), [["0"]])
            pin.clear()
            pin.send_keys(PIN)
            numero.clear()
            numero.send_keys("008\n")
            wait_for(lambda: message.text == "Pedido 008 entregue.", 10, what="008 delivered")
            self.assertEqual(self.store.query("SELECT DSCHAVEPEDKIV, CDCAIXA FROM ENTREGAKIV"), [["C|0000000007", "009"]])
            # or a click on the ready number
            self.store.finish(self.number(3))
            def click_003():
                from selenium.common.exceptions import StaleElementReferenceException
                try:
                    found = self.driver.find_elements("xpath", "//div[@id='prontos']/button[text()='003']")
                    if found:
                        found[0].click()
                        return True
                except StaleElementReferenceException:
                    pass  # the list was drawn anew by the next state: look again
                return False
            wait_for(click_003, 10, what="003 clicked on the counter")
            wait_for(lambda: message.text == "Pedido 003 entregue.", 10, what="003 delivered by a click")
            self.assertEqual(self.store.query("SELECT COUNT(*) FROM ENTREGAKIV"), [["2"]])
        finally:
            self.driver.close()
            self.driver.switch_to.window(tv)
        wait_for(lambda: not {"008", "003"} & set(labels(self.driver, "pronto")), 5, what="008 and 003 leave the TV")
        self.assertNotIn("008", [p["rotulo"] for p in self.painel.estado()["pronto"]])

    def test_5_the_page_comes_back_after_a_server_restart(self):
        self.open_page()
        port = self.painel.port
        self.assertEqual(self.painel.stop(), 0)
        wait_for(lambda: not self.driver.execute_script("return document.getElementById('sem-conexao').hidden"), 15,
                 what="sem conexão shown")
        self.assertEqual(self.driver.find_element("id", "sem-conexao").text, "sem conexão")
        received = self.driver.execute_script("return window.kivPainel.estados")
        type(self).painel = Painel(self.store, port=port)
        wait_for(lambda: self.driver.execute_script("return window.kivPainel.estados") > received, 20,
                 what="state again after the restart")
        wait_for(lambda: self.driver.execute_script("return document.getElementById('sem-conexao').hidden"), 10,
                 what="sem conexão gone")
        # an order finished now reaches the page that reconnected by itself
        self.store.finish(self.number(1))
        wait_for(lambda: "001" in labels(self.driver, "pronto"), 10, what="001 ready after the restart")


class PainelPicture(unittest.TestCase):
    """The page at 1920 x 1080 on a store with two days of history behind its orders: the
    estimates show, a call is spoken when the settings ask, and the picture of the README is
    taken (build/painel-1920x1080.png)."""

    def test_estimates_show_and_the_picture_is_taken(self):
        store = Store("sqlite", history_days=2)
        self.addCleanup(store.close)
        painel = Painel(store, config=f"filial=0001\npin={PIN}\nvoz=sim\n")
        self.addCleanup(painel.stop)
        driver = browser(1920, 1080)
        self.addCleanup(driver.quit)
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 1920, "height": 1080, "deviceScaleFactor": 1, "mobile": False})
        open_orders = store.query("SELECT NRPEDIDOKIV FROM PEDIDOKIV WHERE IDSTATUSPEDKIV <> '4' ORDER BY NRPEDIDOKIV")
        self.assertGreaterEqual(len(open_orders), 8)
        for (numero,) in open_orders[:3]:
            store.finish(numero)
        driver.get(painel.url + "/")
        # orders of the history's last day finished within the ready window (just after midnight)
        # are ready too: the page shows what the server holds ready, the three among them
        def ready_shown():
            held = sorted(p["rotulo"] for p in painel.estado()["pronto"])
            return len(held) >= 3 and sorted(labels(driver, "pronto")) == held
        wait_for(ready_shown, 15, what="the ready orders shown")
        wait_for(lambda: driver.execute_script("return window.kivPainel.estados > 0"), 15, what="first state")
        estimates = wait_for(lambda: driver.execute_script(
            "return Array.from(document.querySelectorAll('#lista-preparo .estimativa')).map(e => e.textContent)"), 15,
            what="estimates shown")
        for text in estimates:
            self.assertRegex(text, r"^~\d+ min$")
        # the estimate of /estado is what the page shows
        shown = {p["estimativa_min"] for p in painel.estado()["preparo"]}
        self.assertTrue({int(t[1:-4]) for t in estimates} <= shown)
        # a call, spoken in pt-BR
        driver.execute_script("window.kivFalas = []; speechSynthesis.speak = u => kivFalas.push([u.lang, u.text]);")
        # the page's first state may have come before the reader saw the third finish, which is
        # then called: count the calls from here
        before = len(driver.execute_script("return window.kivPainel.chamadas"))
        store.finish(open_orders[3][0])
        spoken = wait_for(lambda: driver.execute_script("return window.kivFalas.length ? window.kivFalas : null"), 15,
                          what="the call spoken")
        called = driver.execute_script("return window.kivPainel.chamadas")
        self.assertEqual(len(called), before + 1)
        self.assertEqual(spoken, [["pt-BR", "Pedido " + " ".join(called[-1]) + ", pronto"]])
        wait_for(lambda: driver.execute_script("return document.getElementById('chamada').hidden"), 30,
                 what="the calls end")
        driver.save_screenshot(os.path.join(BUILD, "painel-1920x1080.png"))


class PainelBrowserSQLite(PainelBrowser, unittest.TestCase):
    kind = "sqlite"


class PainelBrowserPostgreSQL(PainelBrowser, unittest.TestCase):
    kind = "postgresql"


def raw(port, data, read_timeout=15):
    """Sends bytes on a new connection and gives what came back until the server closed it."""
    with socket.create_connection(("127.0.0.1", port), timeout=read_timeout) as s:
        s.sendall(data)
        chunks = []
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                chunks.append(chunk)
        except socket.timeout:
            pass
        return b"".join(chunks)


def status_of(answer):
    match = re.match(rb"HTTP/1\.[01] (\d{3})", answer)
    return int(match.group(1)) if match else None


class PainelHostile(unittest.TestCase):
    """Requests a store network may bring: each gets its refusal and writes nothing."""

    @classmethod
    def setUpClass(cls):
        cls.store = Store("sqlite")
        cls.addClassCleanup(cls.store.close)
        cls.store.finish("0000000003")
        cls.painel = Painel(cls.store)
        cls.addClassCleanup(cls.painel.stop)

    def post(self, body, headers=b""):
        return (b"POST /balcao/entrega HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                b"Content-Type: application/x-www-form-urlencoded\r\n" + headers +
                b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)

    def test_hostile_requests(self):
        cases = [
            ("oversized body", self.post(b"pin=" + PIN.encode() + b"&rotulo=003&x=" + b"a" * 100000), 413),
            ("path outside the pages", b"GET /../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404),
            ("encoded dots", b"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404),
            ("the database beside it", b"GET /kiv.db HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404),
            ("a page's folder", b"GET /painel.js/../KIVPAINEL.INI HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404),
            ("bad UTF-8 in the path", b"GET /\xff\xfe HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404),
            ("bad UTF-8 in the number", self.post(b"pin=" + PIN.encode() + b"&rotulo=%FF%FE"), 400),
            ("raw bad UTF-8 in the number", self.post(b"pin=" + PIN.encode() + b"&rotulo=\xc3\x28"), 400),
            ("a number of other characters", self.post(b"pin=" + PIN.encode() + b"&rotulo=003%27%20OR%201%3D1"), 400),
            ("wrong PIN", self.post(b"pin=0000&rotulo=003"), 403),
            ("no PIN", self.post(b"rotulo=003"), 403),
            ("PIN given twice", self.post(b"pin=0000&pin=" + PIN.encode() + b"&rotulo=003"), 403),
            ("another site's page", self.post(b"pin=" + PIN.encode() + b"&rotulo=003", b"Origin: http://evil.example\r\n"), 403),
            ("not the counter's form", b"POST /balcao/entrega HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                       b"Content-Type: text/plain\r\nContent-Length: 3\r\n\r\nabc", 415),
            ("the state is read only", b"POST /estado HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", 404),
            ("a number not ready", self.post(b"pin=" + PIN.encode() + b"&rotulo=001"), 404),
        ]
        for name, request, expected in cases:
            with self.subTest(name):
                answer = raw(self.painel.port, request)
                self.assertEqual(status_of(answer), expected, answer[:300])
                self.assertNotIn(b"root:", answer)
                self.assertNotIn(b"SQLite format", answer)
                self.assertNotIn(PIN.encode(), answer)
        self.assertEqual(self.store.query("SELECT COUNT(*) FROM ENTREGAKIV"), [["0"]])

    def test_a_request_that_never_finishes_blocks_no_other_page(self):
        hanging = [socket.create_connection(("127.0.0.1", self.painel.port), timeout=30) for _ in range(20)]
        try:
            for s in hanging:
                s.sendall(b"GET /estado HTTP/1.1\r\nHost: x\r\n")  # and never the blank line
            started = time.monotonic()
            status, _, body = self.painel.get("/saude")
            self.assertEqual(status, 200, body)
            self.assertLess(time.monotonic() - started, 5)
            # the server gives up on them by itself: a refusal at most, then the connection ends
            for s in hanging:
                s.settimeout(30)
                answer = b""
                while chunk := s.recv(4096):
                    answer += chunk
                self.assertIn(status_of(answer), (None, 400, 408), answer[:200])
        finally:
            for s in hanging:
                s.close()

    def test_open_pages_are_capped_and_the_rest_still_answers(self):
        streams = []
        try:
            for _ in range(128):
                s = socket.create_connection(("127.0.0.1", self.painel.port), timeout=30)
                s.sendall(b"GET /eventos HTTP/1.1\r\nHost: x\r\n\r\n")
                streams.append(s)
            # each stream has its first answer before the next page asks
            for s in streams:
                self.assertEqual(status_of(s.recv(64)), 200)
            answer = raw(self.painel.port, b"GET /eventos HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            self.assertEqual(status_of(answer), 503, answer[:200])
            self.assertIn("Telas demais".encode(), answer)
            self.assertEqual(self.painel.get("/saude")[0], 200)
        finally:
            for s in streams:
                s.close()
        # the places come back once the pages are gone
        wait_for(lambda: status_of(raw(self.painel.port, b"GET /eventos HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                                       read_timeout=1)) == 200, 20, interval=0.5, what="a place for a page again")

    def test_headers_of_every_page(self):
        for path, kind in (("/", "text/html"), ("/painel.js", "text/javascript"), ("/painel.css", "text/css"),
                           ("/balcao", "text/html"), ("/balcao.js", "text/javascript"), ("/estado", "application/json"),
                           ("/saude", "application/json"), ("/config.json", "application/json")):
            with self.subTest(path):
                status, headers, _ = self.painel.get(path)
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith(kind), headers)
                self.assertTrue(headers["Content-Security-Policy"].startswith("default-src 'self'"))
                self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
                if path in ("/estado", "/saude", "/config.json"):
                    self.assertEqual(headers["Cache-Control"], "no-store")
        estado = self.painel.estado()
        self.assertEqual(sorted(estado), ["preparo", "pronto"])
        self.assertEqual([sorted(p) for p in estado["pronto"]], [["desde", "rotulo"]])
        self.assertEqual(sorted(estado["preparo"][0]), ["desde", "estimativa_min", "rotulo"])
        self.assertRegex(estado["pronto"][0]["desde"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")
        # no name on a public screen unless the settings ask for it
        self.assertNotIn("JO", json.dumps(estado))


class PainelCommandLine(unittest.TestCase):
    def run_painel(self, *args, config=None, mode=0o600):
        folder = tempfile.mkdtemp(prefix="kiv-painel-cli-")
        try:
            path = os.path.join(folder, "KIVPAINEL.INI")
            if config is not None:
                with open(path, "w") as f:
                    f.write(config)
                os.chmod(path, mode)
            env = dict(os.environ, KIV_HOST_DIR=folder, KIV_CONEXAO=f"Provider=SQLite;Data Source={folder}/kiv.db")
            subprocess.run([ADMIN, "schema"], env=env, capture_output=True, timeout=60, check=True)
            return subprocess.run([PAINEL, *args], env=env, capture_output=True, text=True, timeout=30)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_command_line_and_settings(self):
        good = f"filial=0001\npin={PIN}\n"
        cases = [
            (("--help",), good, 0o600, 0, "--endereco"),
            (("--version",), good, 0o600, 0, "kiv-painel "),
            (("--porta", "abc"), good, 0o600, 2, "porta inválida"),
            (("--porta", "70000"), good, 0o600, 2, "porta inválida"),
            (("--desconhecida",), good, 0o600, 2, "opção desconhecida: --desconhecida"),
            (("--porta", "0", "extra"), good, 0o600, 2, "argumento inesperado"),
            (("--porta", "0"), None, 0o600, 1, "não existe"),
            (("--porta", "0"), good, 0o644, 1, "outros usuários podem lê-lo"),
            (("--porta", "0"), good, 0o622, 1, "pode ser alterado por outros usuários"),
            (("--porta", "0"), "pin=12\nfilial=0001\n", 0o600, 1, "valor inválido para pin"),
            (("--porta", "0"), "pin=1234\n", 0o600, 1, "não diz a filial"),
            (("--porta", "0"), "filial=0001\nsenha=1\n", 0o600, 1, "chave desconhecida"),
            (("--porta", "0", "--endereco", "999.1.1.1"), good, 0o600, 1, "não foi possível atender"),
        ]
        for args, config, mode, code, text in cases:
            with self.subTest(args=args, config=config, mode=oct(mode)):
                run = self.run_painel(*args, config=config, mode=mode)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                self.assertIn(text, run.stdout + run.stderr)

    def test_wrong_pins_in_a_row_make_the_counter_wait(self):
        store = Store("sqlite")
        try:
            store.finish("0000000003")
            painel = Painel(store)
            try:
                form = {"Content-Type": "application/x-www-form-urlencoded"}
                for attempt in range(5):
                    status, _, _ = painel.get("/balcao/entrega", b"pin=1111&rotulo=003", form)
                    self.assertEqual(status, 403, attempt)
                # the right PIN waits too, and nothing is written
                status, _, body = painel.get("/balcao/entrega", f"pin={PIN}&rotulo=003".encode(), form)
                self.assertEqual(status, 429, body)
                self.assertIn("espere 30 segundos", json.loads(body)["erro"])
                self.assertEqual(store.query("SELECT COUNT(*) FROM ENTREGAKIV"), [["0"]])
            finally:
                painel.stop()
        finally:
            store.close()

    def test_health_says_what_fails(self):
        store = Store("sqlite")
        try:
            painel = Painel(store, conexao="Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=x;User ID=kiv")
            try:
                status, headers, body = wait_for(lambda: (lambda r: r if r[0] == 503 and b"ultima_leitura" in r[2] else None)(
                    painel.get("/saude")), 20, what="503 from /saude")
                health = json.loads(body)
                self.assertEqual(health["estado"], "falha")
                self.assertTrue(health["falha"])
                self.assertIsNone(health["ultima_leitura"])
            finally:
                painel.stop()
        finally:
            store.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
