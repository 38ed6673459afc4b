"""The capture printer itself: one connection is one document, and the renderer names commands
and decodes text from the selected code page."""
import socket

import pytest

from till.capture_printer import CapturePrinter, render, text_of


def send(port, data):
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(data)


def test_each_connection_is_one_document(tmp_path):
    printer = CapturePrinter(0, tmp_path / "docs").start()
    try:
        send(printer.port, b"\x1b@first")
        send(printer.port, b"")
        send(printer.port, b"third" * 50000)
        docs = printer.wait_for(3, timeout=10)
    finally:
        printer.stop()
    assert sorted(docs, key=len) == [b"", b"\x1b@first", b"third" * 50000]
    assert sorted(p.name for p in (tmp_path / "docs").iterdir()) == [
        "doc-0001.bin", "doc-0002.bin", "doc-0003.bin"]


def test_render_names_commands_and_decodes_the_code_page():
    pc857 = bytes.fromhex("1B40 1B740D 1B6101 1B4501 8061790A 1B4500 1B6100 1B6404 1D564200")
    assert render(pc857) == (
        "[ESC @ init][ESC t 13 code page cp857][ESC a 1 align centre][ESC E 1 bold on]Çay\n"
        "[ESC E 0 bold off][ESC a 0 align left][ESC d 4 feed 4 lines][GS V 66 0 cut]")
    w1254 = bytes.fromhex("1B40 1B700019FA 1B7430 1B6102 1D2111 DDF0FE0A 1D2100")
    assert render(w1254) == (
        "[ESC @ init][ESC p 0 25 250 drawer pulse][ESC t 48 code page cp1254]"
        "[ESC a 2 align right][GS ! 0x11 size x2/x2]İğş\n[GS ! 0x00 size normal]")
    assert text_of(w1254) == "İğş\n"


def test_render_names_codes_by_what_they_hold_and_a_banded_picture_once():
    qr = "https://örnek.com.tr/f/1".encode()
    data = (bytes.fromhex("1B40 1B6101 1D286B0400314132 00 1D286B03003143 0A 1D286B0300314531") +
            bytes.fromhex("1D286B") + (len(qr) + 3).to_bytes(2, "little") + b"\x31\x50\x30" + qr +
            bytes.fromhex("1D286B0300315130") +
            bytes.fromhex("1D6850 1D7703 1D4802 1D6600 1D6B430D") + b"4006381333931" +
            bytes.fromhex("1D6B4907") + b"{BAb{{1" +
            bytes.fromhex("1D76300002000001") + b"\xff" * 512 +
            bytes.fromhex("1D76300002000400") + b"\x00" * 8 +
            bytes.fromhex("1B2D01") + b"A\n" + bytes.fromhex("1D4201") + b"B\n")
    assert render(data) == (
        "[ESC @ init][ESC a 1 align centre][GS ( k QR model 2][GS ( k QR module 10 dots]"
        "[GS ( k QR level M][GS ( k QR store %d bytes][QR https://örnek.com.tr/f/1]"
        "[GS h 80 bar height][GS w 3 module width][GS H 2 readable text]"
        "[GS f 0 readable text font][EAN-13 4006381333931][Code 128 Ab{1][resim 16×260]"
        "[ESC - 1 underline on]A\n[GS B 1 reverse on]B\n" % len(qr))
    assert text_of(data) == "A\nB\n"


def test_stop_closes_the_port_and_ends_the_listening_thread():
    printer = CapturePrinter(0).start()
    listening = printer._thread
    send(printer.port, b"\x1b@")
    assert printer.wait_for(1, timeout=10) == [b"\x1b@"]
    printer.stop()
    assert not listening.is_alive()
    with pytest.raises(ConnectionRefusedError):
        socket.create_connection(("127.0.0.1", printer.port), timeout=5).close()
