"""Starts the simulated till and dravok.exe under Wine, prints where to look, and waits for
Ctrl-C (or SIGTERM), which stops everything it started; the receipts received stay in the folder
it names.

--check starts everything, shows that the agent answers and prints one receipt (drawn as its
preview too), and stops again (used by the tests).
"""
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
from pathlib import Path

from . import net
from .agent import Agent
from .capture_printer import CapturePrinter, render
from .cups import TillPrinter
from .preview import draw
from .process import stop_all, stop_together
from .register import RegisterSim
from .scale import ScaleSim
from .settings import set_network_printers
from .test_page_server import TestPageServer
from .wine import WinePrefix


class Stopped(Exception):
    """Ctrl-C or SIGTERM came."""


def stopped_by_signal(*_):
    raise Stopped()


def stop_asked():
    """Raises Stopped when Ctrl-C came meanwhile: it is held back in this process (see the end
    of the file) and looked at between the steps of the start."""
    if signal.SIGINT in signal.sigpending():
        raise Stopped()


def wait_for_ctrl_c():
    """Waits for Ctrl-C, in short turns, so that a SIGTERM's handler runs meanwhile."""
    while signal.sigtimedwait({signal.SIGINT}, 0.25) is None:
        pass


def agent_port_taken():
    """Whether something holds the agent's port: it answers there, or the port cannot be bound."""
    if net.port_open(net.AGENT_PORT):
        return True
    with socket.socket() as s:
        # Connections of an agent that just stopped wait out TIME_WAIT on the port; they hold
        # nothing that the agent's own bind would be refused for.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind((net.AGENT_HOST, net.AGENT_PORT))
        except OSError:
            return True
    return False


def start_wineserver(prefix):
    """Starts the prefix's wineserver before its programs, kept until the prefix stops, with
    Ctrl-C let through to it: `wineserver -k` asks the server by that very signal, which a server
    that inherited this process's held-back Ctrl-C would take only after seconds."""
    unblocked = ("import os, signal; signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGINT}); "
                 "os.execvp('wineserver', ['wineserver', '-p'])")
    # What the server says as it is stopped (a list of its objects) is nothing for the terminal.
    subprocess.run([sys.executable, "-c", unblocked], env=prefix.env, check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    check = "--check" in sys.argv
    if agent_port_taken():
        print(f"Demo başlatılmadı: {net.AGENT_HOST}:{net.AGENT_PORT} kullanımda (başka bir Nimbrel "
              "ya da başka bir program dinliyor); önce onu durdurun.", file=sys.stderr)
        return 1
    stack = []  # things to stop, last started first
    agent_at = None  # where the agent's stop is in it
    # Received receipts outlive the demo: each is named as it arrives.
    received = Path(tempfile.mkdtemp(prefix="dravok-demo-fisler-"))
    try:
        # The receipt printer: a capture printer on 127.0.0.1:9100 (when free) behind a raw CUPS
        # queue "Kasa" of our own cupsd, set as default; Wine's spooler uses that cupsd. Each
        # received receipt is shown as text and drawn beside its bytes as the agent's preview
        # draws it, on 48-character paper (the bytes do not say the width).
        def show_receipt(queue, number, data):
            print(f"\n== {queue}: belge {number} ({len(data)} bayt)\n{render(data)}", flush=True)
            picture = received / queue / ("doc-%04d.png" % number)
            try:
                picture.write_bytes(draw(data))
                print(f"Önizleme: {picture}", flush=True)
            except (OSError, subprocess.SubprocessError) as e:
                print(f"Önizleme çizilemedi: {e}", flush=True)

        printer = TillPrinter(("Kasa",), ports=[0 if net.port_open(9100) else 9100],
                              folder=received, on_document=show_receipt)
        printer.start()
        stack.append(printer.stop)

        print("Wine prefix hazırlanıyor…", flush=True)
        prefix = WinePrefix()
        prefix.env = printer.env(prefix.env)
        stack.append(prefix.stop)
        prefix.boot()
        start_wineserver(prefix)
        stop_asked()

        # The register simulator on its usual port when that is free.
        try:
            register = RegisterSim(port=0 if net.port_open(41200) else 41200).start()
        except RuntimeError:
            # Taken after all, by a connection's own end of the ephemeral range: any free port.
            register = RegisterSim(port=0).start()
        stack.append(register.stop)
        register.state()  # answers on its control port

        # A network receipt printer beside the queue, as a restaurant's kitchen printer: the agent
        # reaches it straight, and it answers the status requests as a ready printer does.
        kitchen = CapturePrinter(port=0, folder=received / "Mutfak",
                                 on_document=lambda n, data: show_receipt("Mutfak", n, data)).start()
        stack.append(kitchen.stop)
        set_network_printers(prefix, {"Mutfak": f"127.0.0.1:{kitchen.port}"})

        # The scale: a pseudo-terminal behind COM7 of the prefix, answering every prompt.
        scale = ScaleSim(value=1.234).start().attach(prefix)
        stack.append(scale.stop)

        stop_asked()
        agent_at = len(stack)
        agent = Agent(prefix).start()
        stack.append(agent.stop)
        scale.add_to_serial_map(prefix)  # the serial map lives as long as the wineserver
        stop_asked()

        ping = net.request("GET", "/ping")
        print()
        print(f"Ajan çalışıyor: http://{net.AGENT_HOST}:{net.AGENT_PORT}/  ({ping.body.decode().strip()})")
        print(f"Wine prefix:    {prefix.path}")
        print(f"Yazarkasa simülatörü: {register.address} (kontrol portu {register.control_port})")
        print(f"Uygulama klasörü: {prefix.app_dir()}")
        weight = net.request("POST", "/scale/read", {"port": scale.com, "type": "w"}).body.decode().strip()
        print(f"Terazi:         {scale.com} → {scale.pty} (kontrol portu {scale.control_port}): {weight}")
        print(f"Fiş yazıcısı:   CUPS kuyruğu Kasa (varsayılan) → 127.0.0.1:{printer.printers['Kasa'].port}, "
              f"belgeler {received / 'Kasa'}")
        listed = net.request("GET", "/printers").json()["printers"]
        print("Yazıcılar:      " + ", ".join(f"{p['name']} ({p['kind']}, {p['status']})" for p in listed))
        print(f"Ağ yazıcısı:    Mutfak → 127.0.0.1:{kitchen.port}, belgeler {received / 'Mutfak'}")
        # The till test page, on a loopback origin that the agent always allows.
        page = TestPageServer().start()
        stack.append(page.stop)
        print(f"Kasa test sayfası: {page.url}?pos_port={register.port}&scale_port={scale.com}")
        print(f"Cihaz deneme sayfası (ajanın kendi sayfası): http://{net.AGENT_HOST}:"
              f"{net.AGENT_PORT}/deneme?printer=Kasa&scale_port={scale.com}&ip=127.0.0.1"
              f"&pos_port={register.port}")
        print(f"Gelen fişler:   {received}")
        if check:
            reply = net.request("POST", "/print", {"printer": "Kasa", "codepage": 13, "cut": True, "lines": [
                {"t": "Deneme fişi", "a": "c", "b": True}, {"t": "Çay x2   30,00 ₺"}]})
            print(f"Deneme fişi: {reply.status} {reply.body.decode().strip()}", flush=True)
            printer.settle()
            return 0
        print("\nDurdurmak için Ctrl-C.", flush=True)
        wait_for_ctrl_c()
        raise Stopped()
    except Stopped:
        print("\nDurduruluyor…", flush=True)
        return 0
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)  # the stop is not to be cut short
        # The agent and what came after it go first, in order (the agent lets the register go);
        # then the rest, which no longer depend on one another, all at once.
        split = len(stack) if agent_at is None else agent_at
        stop_all(stack[split:], "durdurma hatası")
        stop_together(stack[:split], "durdurma hatası")
        if any(received.rglob("doc-*")):
            print(f"Gelen fişler kaldı: {received}", flush=True)
        else:
            shutil.rmtree(received, ignore_errors=True)


if __name__ == "__main__":
    # Ctrl-C is held back in this process and, inherited, in every one it starts: the terminal
    # sends it to the whole process group, and only this one stops the rest, in order. SIGTERM
    # stays theirs, to stop each of them by.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
    signal.signal(signal.SIGTERM, stopped_by_signal)
    sys.exit(main())
