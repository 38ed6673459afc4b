"""Starts the simulated till and dravok.exe under Wine, prints where to look, and waits.

--check starts everything, shows that the agent answers and prints one receipt (drawn as its
preview too), and stops again (used by the tests).
"""
import signal
import subprocess
import sys
import time

from . import net
from .agent import Agent
from .capture_printer import CapturePrinter, render
from .cups import TillPrinter
from .preview import draw
from .process import stop_all
from .register import RegisterSim
from .scale import ScaleSim
from .settings import set_network_printers
from .test_page_server import TestPageServer
from .wine import WinePrefix


def main():
    check = "--check" in sys.argv
    stack = []  # things to stop, last started first
    try:
        # The receipt printer: a capture printer on 127.0.0.1:9100 (when free) behind a raw CUPS
        # queue "Kasa" of our own cupsd, set as default; Wine's spooler uses that cupsd. Each
        # received receipt is shown as text and drawn beside its bytes as the agent's preview
        # draws it, on 48-character paper (the bytes do not say the width).
        def show_receipt(queue, number, data):
            print(f"\n== {queue}: belge {number} ({len(data)} bayt)\n{render(data)}", flush=True)
            picture = printer.folder / queue / ("doc-%04d.png" % number)
            try:
                picture.write_bytes(draw(data))
                print(f"Önizleme: {picture}", flush=True)
            except (OSError, subprocess.SubprocessError) as e:
                print(f"Önizleme çizilemedi: {e}", flush=True)

        printer = TillPrinter(("Kasa",), ports=[0 if net.port_open(9100) else 9100],
                              on_document=show_receipt)
        printer.folder = printer.cups.root / "received"
        printer.start()
        stack.append(printer.stop)

        print("Wine prefix hazırlanıyor…", flush=True)
        prefix = WinePrefix()
        prefix.env = printer.env(prefix.env)
        prefix.boot()
        stack.append(prefix.stop)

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
        kitchen = CapturePrinter(port=0, folder=printer.folder / "Mutfak",
                                 on_document=lambda n, data: show_receipt("Mutfak", n, data)).start()
        stack.append(kitchen.stop)
        set_network_printers(prefix, {"Mutfak": f"127.0.0.1:{kitchen.port}"})

        # The scale: a pseudo-terminal behind COM7 of the prefix, answering every prompt.
        scale = ScaleSim(value=1.234).start().attach(prefix)
        stack.append(scale.stop)

        agent = Agent(prefix).start()
        stack.append(agent.stop)
        scale.add_to_serial_map(prefix)  # the serial map lives as long as the wineserver

        ping = net.request("GET", "/ping")
        print()
        print(f"Ajan çalışıyor: http://{net.AGENT_HOST}:{net.AGENT_PORT}/  ({ping.body.decode().strip()})")
        print(f"Wine prefix:    {prefix.path}")
        print(f"Yazarkasa simülatörü: {register.address} (kontrol portu {register.control_port})")
        print(f"Uygulama klasörü: {prefix.app_dir()}")
        weight = net.request("POST", "/scale/read", {"port": scale.com, "type": "w"}).body.decode().strip()
        print(f"Terazi:         {scale.com} → {scale.pty} (kontrol portu {scale.control_port}): {weight}")
        print(f"Fiş yazıcısı:   CUPS kuyruğu Kasa (varsayılan) → 127.0.0.1:{printer.printers['Kasa'].port}, "
              f"belgeler {printer.folder / 'Kasa'}")
        listed = net.request("GET", "/printers").json()["printers"]
        print("Yazıcılar:      " + ", ".join(f"{p['name']} ({p['kind']}, {p['status']})" for p in listed))
        print(f"Ağ yazıcısı:    Mutfak → 127.0.0.1:{kitchen.port}, belgeler {printer.folder / 'Mutfak'}")
        # The till test page, on a loopback origin that the agent always allows.
        page = TestPageServer().start()
        stack.append(page.stop)
        print(f"Kasa test sayfası: {page.url}?pos_port={register.port}")
        if check:
            reply = net.request("POST", "/print", {"printer": "Kasa", "codepage": 13, "cut": True, "lines": [
                {"t": "Deneme fişi", "a": "c", "b": True}, {"t": "Çay x2   30,00 ₺"}]})
            print(f"Deneme fişi: {reply.status} {reply.body.decode().strip()}", flush=True)
            printer.settle()
            return 0
        print("\nDurdurmak için Ctrl-C.", flush=True)
        signal.sigwait({signal.SIGINT, signal.SIGTERM}) if hasattr(signal, "sigwait") else time.sleep(1e9)
        return 0
    finally:
        stop_all(stack, "durdurma hatası")


if __name__ == "__main__":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM})
    sys.exit(main())
