"""/metrics under Wine: the Prometheus text format that promtool accepts, and values that are
exactly what the test did: receipts printed and refused by printer, answers by route and status,
scale reads and register requests by outcome."""
import re
import subprocess

import pytest

from till import net
from till.paths import ROOT

PROMTOOL = ROOT / ".deps" / "prometheus" / "usr" / "bin" / "promtool"
SAMPLE = re.compile(r'^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{(.*)\})? (\S+)$')


def scrape():
    r = net.request("GET", "/metrics")
    assert r.status == 200
    assert r.header("Content-Type").startswith("text/plain; version=0.0.4"), r.headers
    return r.body.decode("utf-8")


def samples(text):
    """{(name, ((label, value), ...)): value} of every sample line."""
    out = {}
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        m = SAMPLE.match(line)
        assert m, line
        labels = tuple(re.findall(r'(\w+)="((?:[^"\\]|\\.)*)"', m.group(3) or ""))
        out[(m.group(1), labels)] = float(m.group(4))
    return out


def delta(before, after, name, **labels):
    key = (name, tuple(labels.items()))
    return after.get(key, 0) - before.get(key, 0)


@pytest.mark.skipif(not PROMTOOL.exists(), reason="promtool is not unpacked: run scripts/setup")
def test_the_metrics_pass_promtool_and_count_exactly_what_was_done(till):
    agent, kitchen = till["agent"], till["kitchen"]
    before = samples(scrape())
    receipt = {"printer": "Mutfak", "lines": [{"t": "Çay"}]}
    for _ in range(3):
        assert agent.post("/print", receipt).status == 200
    kitchen.set_status("paper_out")
    for _ in range(2):
        assert agent.post("/print", receipt).status == 503
    kitchen.set_status("ready")
    # A name that is no printer is counted, but never as a label of its own.
    assert agent.post("/print", dict(receipt, printer="Böyle bir yazıcı yok")).status == 500
    assert net.request("GET", "/yok/ki").status == 404
    assert net.request("GET", "/ping", headers={"Origin": "https://evil.example"}).status == 403
    r = agent.post("/scale/read", {"port": "COM99", "type": "w", "timeout": 150})
    assert r.status == 500, r.body
    r = agent.post("/terminal/test", {"conn": "ethernet", "ip": "127.0.0.1",
                                      "port": till["register"].port}, timeout=200)
    assert r.status == 200 and r.json()["status"] == "paid", r.body
    text = scrape()
    after = samples(text)

    checked = subprocess.run([str(PROMTOOL), "check", "metrics"], input=text.encode(),
                             capture_output=True, timeout=60)
    assert checked.returncode == 0, checked.stdout.decode() + checked.stderr.decode()

    receipts = "nimbrel_receipts_total"
    assert delta(before, after, receipts, printer="Mutfak", outcome="printed") == 3
    assert delta(before, after, receipts, printer="Mutfak", outcome="refused") == 2
    assert delta(before, after, receipts, printer="other", outcome="failed") == 1
    assert not any(n == receipts and ("printer", "Böyle bir yazıcı yok") in labels
                   for n, labels in after)
    requests = "nimbrel_http_requests_total"
    assert delta(before, after, requests, route="/print", status="200") == 3
    assert delta(before, after, requests, route="/print", status="503") == 2
    assert delta(before, after, requests, route="/print", status="500") == 1
    assert delta(before, after, requests, route="other", status="404") == 1
    assert delta(before, after, requests, route="/ping", status="403") == 1
    # The first scrape was answered before the second: counted under its own route.
    assert delta(before, after, requests, route="/metrics", status="200") == 1
    assert delta(before, after, "nimbrel_http_request_duration_seconds_count", route="/print") == 6
    assert delta(before, after, "nimbrel_scale_reads_total", outcome="failed") == 1
    assert delta(before, after, "nimbrel_terminal_requests_total", action="test",
                 outcome="paid") == 1
    # As it last told: out of paper at the last receipt sent to it.
    status = "nimbrel_printer_status"
    assert after[(status, (("printer", "Mutfak"), ("status", "paper_out")))] == 1
    assert after[(status, (("printer", "Mutfak"), ("status", "ready")))] == 0
    assert after[("nimbrel_bridge_starts_total", ())] >= 1
    assert after[("process_resident_memory_bytes", ())] > 10 * 1024 * 1024
    assert after[("process_start_time_seconds", ())] > 1.7e9
    assert any(n == "nimbrel_build_info" for n, _ in after)
