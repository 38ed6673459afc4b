"""dravok.exe under Wine reading the simulated scale on a COM port of the prefix."""
import threading
import time

import pytest

from till.scale import SCALE_COM as COM

NO_DATA = "Teraziden veri gelmedi. Port, hız (baud) ve terazi tipini kontrol edin."


def read(agent, **body):
    return agent.post("/scale/read", {"port": COM, "timeout": 400, **body})


@pytest.mark.parametrize("body, sim, sent", [
    ({"type": "surekli"}, {"stream": True}, b""),
    ({"type": "w"}, {}, b"W"),
    ({"type": "p"}, {}, b"P\r\n"),
    ({"type": "si"}, {}, b"SI\r\n"),
    ({"type": "s"}, {}, b"S\r\n"),
    ({"type": "dibal"}, {}, b"\x05W\x03"),
    ({"type": "enq"}, {"ack": True}, b"\x05\x11"),
    ({"type": "enq"}, {"ack": False, "stream": True}, b"\x05"),
    ({"type": "ozel", "command": "\\x05W\\x03"}, {}, b"\x05W\x03"),
    ({"type": "ozel", "command": "P\\r\\n"}, {}, b"P\r\n"),
], ids=["surekli", "w", "p", "si", "s", "dibal", "enq-ack", "enq-no-ack", "ozel-dibal", "ozel-p"])
def test_protocol_sends_exactly_its_bytes(scale_agent, scale, body, sim, sent):
    scale.set(**sim)
    scale.show(2.345)
    r = read(scale_agent, **body)
    assert r.status == 200, r.body
    reply = r.json()
    assert reply["ok"] is True and reply["weight"] == 2.345 and reply["stable"] is True
    assert list(reply) == ["ok", "weight", "stable", "raw"]
    assert scale.received() == sent


@pytest.mark.parametrize("style, shown, decimals, weight, stable", [
    ("csv", (1.234, "kg", True), 0, 1.234, True),
    ("csv", (-0.75, "kg", False), 0, -0.75, False),
    ("sics", (0.5, "kg", False), 0, 0.5, False),
    ("sics", (2.5, "lb", True), 0, 1.134, True),
    ("framed", (-3.21, "kg", True), 0, -3.21, True),
    ("framed", (1234, "g", False), 0, 1.234, False),
    ("implied", (12.345, "kg", True), 3, 12.345, True),
])
def test_reply_styles(scale_agent, scale, style, shown, decimals, weight, stable):
    value, unit, steady = shown
    scale.set(style=style)
    scale.show(value, unit, stable=steady)
    r = read(scale_agent, type="w", decimals=decimals)
    assert r.status == 200, r.body
    reply = r.json()
    assert (reply["weight"], reply["stable"]) == (weight, stable)


@pytest.mark.parametrize("style, error", [
    ("csv", "Terazi aşırı yük gösteriyor."),
    ("framed", "Terazi aşırı yük gösteriyor."),
    ("sics", "Teraziden gelen veri okunamadı: S +"),
])
def test_overload(scale_agent, scale, style, error):
    scale.set(style=style)
    scale.show(999, overload=True)
    r = read(scale_agent, type="s")
    assert r.status == 500
    reply = r.json()
    assert reply["error"] == error
    assert (reply["ok"], reply["weight"], reply["stable"]) == (False, 0, False)
    assert reply["raw"] != ""


def test_streaming_scale_cut_mid_line_gives_the_last_whole_reading(scale_agent, scale):
    scale.set(stream=True, style="csv")
    scale.show(7.5)
    for _ in range(3):
        reply = read(scale_agent, type="surekli", timeout=450).json()
        assert reply["ok"] is True and reply["weight"] == 7.5
        # Many readings came; whatever the window cut at the end was passed over.
        assert reply["raw"].count("ST,GS,+0007.500kg<d><a>") >= 2
    assert scale.received() == b""


# A long window, so that a read that ends early has plainly not waited it out.
LONG_WINDOW = 3000


@pytest.mark.parametrize("body, sim", [
    ({"type": "w"}, {}),
    ({"type": "enq"}, {"ack": True}),
    ({"type": "ozel", "command": "P\\r\\n"}, {}),
    ({"type": "w"}, {"style": "framed"}),
], ids=["w", "enq", "ozel", "w-framed"])
def test_a_prompted_read_ends_with_the_whole_reply(scale_agent, scale, body, sim):
    scale.set(**sim)
    scale.show(4.321)
    started = time.monotonic()
    r = read(scale_agent, timeout=LONG_WINDOW, **body)
    elapsed = time.monotonic() - started
    assert r.status == 200, r.body
    reply = r.json()
    assert (reply["ok"], reply["weight"], reply["stable"]) == (True, 4.321, True)
    assert elapsed < LONG_WINDOW / 1000, elapsed
    print(f"{body['type']}: {elapsed * 1000:.0f} ms for a {LONG_WINDOW} ms window")


def test_a_reply_in_two_pieces_100_ms_apart_is_read_whole(scale_agent, scale):
    scale.set(split_ms=100)
    scale.show(12.5)
    r = read(scale_agent, type="w", timeout=LONG_WINDOW)
    assert r.status == 200, r.body
    reply = r.json()
    assert (reply["ok"], reply["weight"], reply["raw"]) == (True, 12.5, "ST,GS,+0012.500kg<d><a>")


@pytest.mark.parametrize("period_ms", [0, 100])
def test_a_streaming_read_ends_once_two_lines_agree(scale_agent, scale, period_ms):
    scale.set(stream=True, period_ms=period_ms)
    scale.show(3.75, stable=False)
    full = read(scale_agent, type="surekli", timeout=450).json()
    started = time.monotonic()
    early = read(scale_agent, type="surekli", timeout=LONG_WINDOW).json()
    elapsed = time.monotonic() - started
    assert (early["ok"], early["weight"], early["stable"]) == (True, 3.75, False)
    assert (early["weight"], early["stable"]) == (full["weight"], full["stable"])
    assert elapsed < LONG_WINDOW / 1000, elapsed


def test_silent_scale(scale_agent, scale):
    scale.set(silent=True)
    started = time.monotonic()
    r = read(scale_agent, type="w", timeout=300)
    elapsed = time.monotonic() - started
    assert r.status == 500
    assert r.json() == {"ok": False, "weight": 0, "stable": False, "raw": "", "error": NO_DATA}
    assert scale.received() == b"W"
    print(f"silent scale answered after {elapsed:.3f} s for a 0.300 s window")


@pytest.mark.parametrize("port", ["COM42", "C:\\windows\\win.ini", "pipe\\scale"])
def test_port_that_cannot_be_opened(scale_agent, scale, port):
    r = scale_agent.post("/scale/read", {"port": port, "type": "w"})
    assert r.status == 500
    reply = r.json()
    assert reply["error"].startswith(port + " açılamadı: ")
    assert len(reply["error"]) > len(port + " açılamadı: ")
    assert (reply["ok"], reply["weight"], reply["stable"], reply["raw"]) == (False, 0, False, "")
    print(reply["error"])


@pytest.mark.parametrize("body", [{}, {"type": "w", "baud": 9600}, {"port": ""}, "{\"port\":"])
def test_body_without_port(scale_agent, scale, body):
    r = scale_agent.post("/scale/read", body)
    assert r.status == 400
    assert r.json() == {"error": "Terazi portu seçilmedi", "ok": False}
    assert scale.received() == b""


def test_ports_lists_the_mapped_port(scale_agent, scale):
    r = scale_agent.get("/scale/ports")
    assert r.status == 200
    reply = r.json()
    assert reply["ok"] is True
    assert {"device": scale.device, "name": COM} in reply["ports"]
    names = [p["name"] for p in reply["ports"]]
    assert names == sorted(names, key=lambda n: (len(n.encode()), n.encode()))
    assert all(list(p) == ["device", "name"] for p in reply["ports"])


def test_two_reads_at_once_take_turns(scale_agent, scale):
    scale.show(4.2)
    replies = []

    def one():
        replies.append(read(scale_agent, type="p", timeout=300))

    threads = [threading.Thread(target=one) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert [r.status for r in replies] == [200, 200]
    assert all(r.json()["weight"] == 4.2 for r in replies)
    assert scale.received() == b"P\r\nP\r\n"
