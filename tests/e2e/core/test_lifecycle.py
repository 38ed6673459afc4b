"""dravok.exe under Wine: start-up, settings file, single instance and quitting."""
import re
import socket
import time


from till import net
from till.agent import Agent
from till.paths import DRAVOK_EXE
from till.paths import VERSION

PING_BODY = ('{"name":"Talvoren Nimbrel","ok":true,"version":"%s"}\n' % VERSION).encode()


def test_quit_frees_the_port_for_a_new_agent_even_after_keep_alive_connections(wine_prefix):
    first = Agent(wine_prefix).start()
    # Keep-alive connections served by the old agent, left open when it quits.
    conns = []
    for _ in range(5):
        s = socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=5)
        for _ in range(3):
            s.sendall(b"GET /ping HTTP/1.1\r\nHost: 127.0.0.1:17788\r\n\r\n")
            got = b""
            while PING_BODY not in got:
                got += s.recv(4096)
        conns.append(s)
    r = first.post("/quit")
    assert r.status == 200
    assert r.body == ('{"ok":true,"version":"%s"}\n' % VERSION).encode()
    assert first.proc.wait(timeout=15) == 0
    assert net.wait_port_closed(net.AGENT_PORT, 5)
    second = Agent(wine_prefix).start(timeout=30)
    try:
        assert second.get("/ping").body == PING_BODY
        assert "kapatma isteği alındı (127.0.0.1:" in first.log_text()
    finally:
        for s in conns:
            s.close()
        second.stop()


def log_end(prefix):
    """The last lines of the agent's log in the prefix, for a failure's message."""
    log = prefix.app_dir() / "nimbrel.log"
    return log.read_text(encoding="utf-8", errors="replace")[-3000:] if log.exists() else ""


def test_two_agents_started_together_exactly_one_binds(wine_prefix):
    # Every round ends every process of the prefix; the next round starts within the wineserver's
    # 3 s of leaving, which is Wine's race, not the agents'.
    with wine_prefix.server_kept():
        start_race_rounds(wine_prefix)


def start_race_rounds(wine_prefix):
    for round_no in range(20):
        a = wine_prefix.popen([DRAVOK_EXE, "--sessiz"])
        b = wine_prefix.popen([DRAVOK_EXE, "--sessiz"])
        try:
            assert net.wait_port(net.AGENT_PORT, 60), (
                f"round {round_no}: nobody bound (ended with {a.poll()} and {b.poll()}); "
                f"the log ends:\n{log_end(wine_prefix)}")
            deadline = time.monotonic() + 60
            while a.poll() is None and b.poll() is None and time.monotonic() < deadline:
                time.sleep(0.1)
            ended = [p for p in (a, b) if p.poll() is not None]
            assert len(ended) == 1, f"round {round_no}: {len(ended)} ended"
            assert ended[0].returncode == 0, (
                f"round {round_no}: the agent that did not bind ended with "
                f"{ended[0].returncode}; the log ends:\n{log_end(wine_prefix)}")
            assert net.request("GET", "/ping").body == PING_BODY
            net.request("POST", "/quit")
            survivor = b if ended[0] is a else a
            assert survivor.wait(timeout=15) == 0
            assert net.wait_port_closed(net.AGENT_PORT, 10)
        finally:
            for p in (a, b):
                if p.poll() is None:
                    p.kill()
                    p.wait()


def test_capitalised_or_second_place_switches_run_the_agent(wine_prefix):
    for args in (["--DURDUR"], ["x", "--durdur"]):
        a = Agent(wine_prefix, args=args).start()
        try:
            assert a.get("/ping").status == 200
        finally:
            a.stop()


def test_fresh_start_writes_default_settings_and_start_line(fresh_prefix):
    a = Agent(fresh_prefix).start()
    try:
        settings = (fresh_prefix.app_dir() / "ayarlar.json").read_bytes()
        assert settings == (
            b'{\n  "origins": [\n    "https://talvoren.com.tr",\n'
            b'    "https://www.talvoren.com.tr"\n  ]\n}'
        )
        log = a.log_text()
        assert re.search(
            r"^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Nimbrel " + re.escape(VERSION)
            + r" başladı \(127\.0\.0\.1:17788\)$",
            log, re.M), log
    finally:
        a.stop()


