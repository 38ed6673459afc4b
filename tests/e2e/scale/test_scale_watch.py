"""The live weight under Wine: dravok.exe watching the simulated scale on a pseudo-terminal
while its weight changes, the port shared with reads, and the refusals before a stream."""
import json
import socket
import time

import pytest

from till import net
from till.scale import SCALE_COM as COM

NO_DATA = "Teraziden veri gelmedi. Port, hız (baud) ve terazi tipini kontrol edin."
WATCHING = f"{COM} portunda canlı tartım izleniyor; izleme bitince yeniden deneyin."
KEYS = ["ok", "weight", "stable", "raw"]


def watch(**body):
    """A watch of the scale; one that a test before has just let go of may still hold the port
    for a moment, as it would for a web page started anew."""
    deadline = time.monotonic() + 2
    while True:
        stream = net.EventStream("/scale/watch", {"port": COM, "type": "w", **body})
        if stream.status != 409 or time.monotonic() > deadline:
            return stream


def readings_until(stream, done, timeout=10.0):
    """The readings of `stream` until `done(reading)` holds (that one included)."""
    return stream.data_until(done, timeout)


@pytest.mark.parametrize("body, sim", [
    ({"type": "w"}, {}),
    ({"type": "enq"}, {"ack": True}),
    ({"type": "surekli"}, {"stream": True, "period_ms": 50}),
], ids=["w", "enq", "surekli"])
def test_the_stream_shows_each_change_and_settles(scale_agent, scale, body, sim):
    scale.set(**sim)
    scale.show(0.0)
    with watch(seconds=30, **body) as stream:
        assert stream.status == 200 and stream.content_type.startswith("text/event-stream")
        # What the scale said to a watch just let go of may still be on its way: the first
        # good reading, then.
        first = readings_until(stream, lambda r: r["ok"])[-1]
        assert list(first) == KEYS and (first["ok"], first["weight"]) == (True, 0)
        for value in (0.4, 0.9):
            scale.show(value, stable=False)
            seen = readings_until(stream, lambda r, v=value: r["weight"] == v)
            assert (seen[-1]["ok"], seen[-1]["stable"]) == (True, False), seen
        scale.show(1.25, stable=True)
        seen = readings_until(stream, lambda r: r["stable"])
        assert (seen[-1]["weight"], seen[-1]["ok"]) == (1.25, True), seen
        assert all(list(r) == KEYS for r in seen)


def watch_over_http_10(body, timeout=20):
    """The whole reply to a watch asked over HTTP/1.0 on a raw socket, read until the agent
    closes the connection (which, to HTTP/1.0, ends the body)."""
    body = json.dumps(body).encode()
    received = b""
    with socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=timeout) as sock:
        sock.sendall(b"POST /scale/watch HTTP/1.0\r\nHost: 127.0.0.1:17788\r\n"
                     b"Content-Type: application/json\r\n"
                     b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
        deadline = time.monotonic() + timeout
        while (piece := sock.recv(65536)) and time.monotonic() < deadline:
            received += piece
        assert not piece, f"not closed within {timeout} s: {received!r}"
    return received


def test_an_http_10_caller_gets_the_events_as_they_are_and_the_close_ends_them(
        scale_agent, scale):
    scale.show(1.5)
    # As watch() does: a watch just let go of may hold the port for a moment.
    deadline = time.monotonic() + 2
    while True:
        received = watch_over_http_10({"port": COM, "type": "w", "seconds": 1})
        if b" 409 " not in received.partition(b"\r\n")[0] or time.monotonic() > deadline:
            break
    head, _, events = received.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    assert lines[0].startswith("HTTP/1.0 200 "), head
    fields = {name.strip().lower(): value.strip()
              for name, _, value in (line.partition(":") for line in lines[1:])}
    assert "transfer-encoding" not in fields and "content-length" not in fields, head
    assert fields["content-type"].startswith("text/event-stream"), head
    # Nothing but the events themselves, each a reading.
    blocks = events.decode("utf-8").split("\n\n")
    assert blocks[-1] == "" and len(blocks) >= 2, events
    readings = [json.loads(b[len("data: "):]) for b in blocks[:-1] if b.startswith("data: ")]
    assert len(readings) == len(blocks) - 1, events
    assert readings[-1] == {"ok": True, "weight": 1.5, "stable": True,
                            "raw": "ST,GS,+0001.500kg<d><a>"}, readings


def test_a_failing_scale_is_an_event_and_the_watch_goes_on(scale_agent, scale):
    scale.show(2.5)
    with watch(seconds=30, timeout=300) as stream:
        readings_until(stream, lambda r: r["ok"] and r["weight"] == 2.5)
        scale.set(silent=True)
        seen = readings_until(stream, lambda r: not r["ok"])
        assert seen[-1] == {"ok": False, "weight": 0, "stable": False, "raw": "",
                            "error": NO_DATA}
        scale.set(silent=False)
        readings_until(stream, lambda r: r["ok"] and r["weight"] == 2.5)


def test_the_stream_ends_on_time_after_keep_alives(scale_agent, scale):
    scale.show(1.0)
    started = time.monotonic()
    events = []
    with watch(seconds=6) as stream:
        while (event := stream.next(timeout=15)) is not None:
            events.append(event)
    elapsed = time.monotonic() - started
    assert [kind for kind, _ in events] == ["data", "comment"], events
    assert events[1][1] == ": keep-alive"
    assert 6 <= elapsed < 9, elapsed


def test_the_port_is_free_right_after_the_client_goes(scale_agent, scale):
    scale.show(3.0)
    stream = watch(seconds=60)
    readings_until(stream, lambda r: r["ok"])
    stream.close()
    gone = time.monotonic()
    # A second watch is refused while the first holds the port; it is taken once the port is
    # closed.
    while True:
        second = net.EventStream("/scale/watch", {"port": COM, "type": "w", "seconds": 1})
        if second.status == 200:
            break
        assert second.reply.json()["error"] == WATCHING
        assert time.monotonic() - gone < 2, "the port was still held 2 s after the client went"
    freed = time.monotonic() - gone
    second.close()
    print(f"the port was free {freed * 1000:.0f} ms after the client went")


def test_a_read_of_the_watched_port_answers_at_once_with_the_watchs_reading(scale_agent, scale):
    # A slow scale: a read of its own would take at least its 300 ms.
    scale.set(delay_ms=300)
    scale.show(4.75)
    with watch(seconds=30) as stream:
        readings_until(stream, lambda r: r["weight"] == 4.75)
        scale.clear()
        started = time.monotonic()
        r = scale_agent.post("/scale/read", {"port": COM.lower(), "type": "w", "timeout": 3000})
        elapsed = time.monotonic() - started
        assert r.status == 200, r.body
        assert list(r.json()) == KEYS and r.json()["weight"] == 4.75
        assert elapsed < 0.25, elapsed
        print(f"a read during the watch took {elapsed * 1000:.0f} ms")


def test_refusals_before_a_stream_are_json_replies(scale_agent, scale):
    no_port = {"error": "Terazi portu seçilmedi", "ok": False}
    bad_span = {"error": "İzleme süresi 1 ile 120 saniye arasında olmalı", "ok": False}
    for body, status, reply in [
        ({"port": ""}, 400, no_port),
        ({"type": "w"}, 400, no_port),
        ({"port": COM, "seconds": 0}, 400, bad_span),
        ({"port": COM, "seconds": 121}, 400, bad_span),
        ({"port": COM, "seconds": -2**63}, 400, bad_span),
        ({"port": COM, "seconds": "on"}, 400, bad_span),
    ]:
        r = net.request("POST", "/scale/watch", body=body)
        assert (r.status, r.json()) == (status, reply), body
        assert r.header("Content-Type") == "application/json; charset=utf-8"
    r = net.request("POST", "/scale/watch", body={"port": "COM42"})
    assert r.status == 500 and r.json()["error"].startswith("COM42 açılamadı: "), r.body
    r = net.request("GET", "/scale/watch")
    assert (r.status, r.json()) == (405, {"error": "POST gerekli", "ok": False})

    with watch(seconds=30) as stream:
        readings_until(stream, lambda r: True)
        for path, port in [("/scale/watch", COM), ("/scale/watch", "COM8"),
                           ("/scale/read", "COM8")]:
            started = time.monotonic()
            r = net.request("POST", path, body={"port": port, "type": "w"})
            assert (r.status, r.json()) == (409, {"error": WATCHING, "ok": False}), (path, port)
            assert time.monotonic() - started < 1, "refused at once, not after the watch"
    assert scale.received().count(b"W") >= 1
