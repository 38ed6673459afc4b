"""The demo of the README starts the whole simulated till and stops it again: at once after its
check, on Ctrl-C while it runs, and not at all, with one line, when the agent's port is taken.
The receipts it received stay where it said."""
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
from pathlib import Path

from till import net
from till.process import module_command

STOP_WAIT = 60  # far above the stop's own time: only a demo that hangs reaches it


def kept_folder(output):
    """The folder the demo said it kept its receipts in."""
    m = re.search(r"^Gelen fişler kaldı: (.+)$", output, re.M)
    assert m, output
    return Path(m.group(1))


def test_demo_starts_the_till_and_the_agent_answers():
    args, env = module_command("demo", "--check")
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr
    received = kept_folder(done.stdout)
    try:
        assert "Ajan çalışıyor: http://127.0.0.1:17788/" in done.stdout
        assert '"ok":true' in done.stdout.split("Terazi:")[1]  # the scale read through the agent
        # Both test pages' addresses name the simulated scale's port and the register's.
        scale_com = re.search(r"^Terazi: +(COM\d+) ", done.stdout, re.M).group(1)
        assert re.search(r"^Kasa test sayfası: http://127\.0\.0\.1:\d+/\?pos_port=\d+&scale_port="
                         + scale_com + "$", done.stdout, re.M), done.stdout
        assert re.search(r"^Cihaz deneme sayfası \(ajanın kendi sayfası\): http://127\.0\.0\.1:17788"
                         r"/deneme\?printer=Kasa&scale_port=" + scale_com +
                         r"&ip=127\.0\.0\.1&pos_port=\d+$", done.stdout, re.M), done.stdout
        assert "durdurma hatası" not in done.stderr
        # The check's receipt reached the capture printer and was drawn beside its bytes, and
        # both stay after the demo has stopped.
        # Its "₺" is not in PC857: it went out as "TL", and the reply says so.
        assert 'Deneme fişi: 200 {"ok":true,"replaced":1}' in done.stdout
        assert "Deneme fişi" in done.stdout.split("== Kasa: belge 1")[1]
        assert f"Önizleme: {received}/Kasa/doc-0001.png" in done.stdout, done.stdout
        assert (received / "Kasa" / "doc-0001.png").read_bytes().startswith(b"\x89PNG")
        assert b"Deneme" in (received / "Kasa" / "doc-0001.bin").read_bytes()
        # A network printer beside the queue, ready.
        assert "Yazıcılar:      Kasa (spooler, ready), Mutfak (network, ready)" in done.stdout, \
            done.stdout
    finally:
        shutil.rmtree(received, ignore_errors=True)


def test_ctrl_c_stops_the_running_demo_and_keeps_its_receipts():
    args, env = module_command("demo")
    with tempfile.TemporaryFile() as out:
        demo = subprocess.Popen(args, env=env, stdout=out, stderr=subprocess.STDOUT)
        try:
            def said():
                out.seek(0)
                return out.read().decode("utf-8", "replace")
            assert wait_for(lambda: "Durdurmak için Ctrl-C." in said() or demo.poll() is not None,
                            600), said()
            assert demo.poll() is None, said()
            r = net.request("POST", "/print", {"printer": "Kasa", "codepage": 13,
                                               "lines": [{"t": "Ctrl-C öncesi fiş"}]})
            assert r.status == 200, r.body
            assert wait_for(lambda: "Kasa/doc-0001.png" in said(), 60), said()
            demo.send_signal(signal.SIGINT)
            assert demo.wait(timeout=STOP_WAIT) == 0, said()
        finally:
            if demo.poll() is None:
                demo.kill()
                demo.wait()
        output = said()
    received = kept_folder(output)
    try:
        assert "Durduruluyor…" in output and "durdurma hatası" not in output, output
        assert "Ctrl-C öncesi fiş".encode("cp857") in (received / "Kasa" / "doc-0001.bin").read_bytes()
        assert not net.port_open(net.AGENT_PORT)
        prefix = re.search(r"^Wine prefix: +(.+)$", output, re.M).group(1)
        assert not Path(prefix).exists(), "the demo's Wine prefix is removed"
    finally:
        shutil.rmtree(received, ignore_errors=True)


def test_a_taken_agent_port_ends_the_demo_with_one_clear_line():
    with socket.socket() as taken:
        # A listener takes the port even so; the option lets it past an earlier test's TIME_WAIT.
        taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        taken.bind((net.AGENT_HOST, net.AGENT_PORT))
        taken.listen()
        args, env = module_command("demo")
        done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=120)
    assert done.returncode == 1
    assert done.stdout == ""
    assert done.stderr == ("Demo başlatılmadı: 127.0.0.1:17788 kullanımda (başka bir Nimbrel ya da "
                           "başka bir program dinliyor); önce onu durdurun.\n")


def wait_for(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return condition()
