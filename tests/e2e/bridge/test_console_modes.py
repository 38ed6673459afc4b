"""The technician console modes in a real terminal (tmux), natively and in Wine's console,
against the register simulator: what the technician types, what the screen shows, what the
register received and the exit code."""
import pytest

from till.net import free_port
from till.process import made_by
from till.register import RegisterSim
from till.terminal import Terminal

PASSWORD = "gizli-5529"
ENTER = "Kapatmak için Enter..."


@pytest.fixture
def make_register():
    yield from made_by(lambda **kw: RegisterSim(cashiers={"1": PASSWORD}, **kw).start())


@pytest.fixture
def run_mode(make_kopru):
    """run_mode(mode, address) -> (bridge, terminal): the mode started in a terminal of its own."""
    terminals = []

    def run(mode, address):
        k = make_kopru()
        t = Terminal(k.command(mode, address), env=k.env, cwd=k.folder)
        terminals.append(t)
        return k, t

    yield run
    for t in terminals:
        t.stop()


def answer(t, prompt, text):
    t.wait_for(prompt)
    t.type_line(text)


def finish(t):
    """Presses Enter at the closing prompt; the exit code."""
    answer(t, ENTER, "")
    return t.wait_exit()


def test_satis_logs_in_and_sells_havya_for_two_lira_in_cash(make_register, run_mode):
    sim = make_register(mode=3)
    k, t = run_mode("satis", sim.address)
    answer(t, "Kasiyer no (ör. 01): ", "1")
    answer(t, "Kasiyer şifresi: ", PASSWORD)
    answer(t, "Devam? (E/H): ", "E")
    assert finish(t) == 0

    screen = t.screen()
    # Turkish letters as they are, whichever console wrote them.
    assert "== HAVYA 2,00 TL nakit satış (Bilsoft kaydındaki biçimle) ==" in screen
    assert "[M] Satış konumuna geç" in screen
    assert "SATIŞ TAMAM. Fişte HAVYA 2,00 TL ve NAKİT yazıyor mu, bakabilirseniz bildirin." in screen
    receipt = sim.state()["receipts"][-1]
    assert (receipt["total"], receipt["cancelled"]) == (200, False)
    assert [(line["ItemName"], line["amount"]) for line in receipt["lines"]] == [("HAVYA", 200)]
    assert receipt["payments"] == [{"type": "1", "amount": 200}]
    assert sim.received("msgREQ_CashierLogin")[0]["fields"]["CashierPwd"] == PASSWORD

    # The vendor library logs beside the executable; the password is written nowhere.
    vendor_log = [p for p in (k.folder / "log").rglob("*") if p.is_file()]
    assert vendor_log, "no vendor log beside the bridge"
    for p in vendor_log + [k.log_path]:
        assert PASSWORD.encode() not in p.read_bytes(), p


def test_devam_answered_no_touches_no_receipt(make_register, run_mode):
    sim = make_register()
    _, t = run_mode("satis", sim.address)
    answer(t, "Devam? (E/H): ", "h")
    assert finish(t) == 0
    assert sim.received("msgREQ_RcptBegin") == []
    assert sim.state()["receipts"] == []


def test_kurtar_cancels_an_open_receipt_with_the_first_variant_only(make_register, run_mode):
    sim = make_register()
    sim.set_state(tran_status=3, total=500)
    _, t = run_mode("kurtar", sim.address)
    assert finish(t) == 0
    screen = t.screen()
    assert "Fiş toplamı: 000000000500" in screen
    assert "  bilgi sorgu 1: kod 0 / iç 0000 / işlem tipleri: A1,A7" in screen
    assert "FİŞ İPTAL EDİLDİ." in screen
    assert [e["fields"] for e in sim.received("msgREQ_DoTran")] == \
        [{"ProcessType": "A7", "CollectionId": "0"}]
    assert sim.state()["receipts"][-1]["cancelled"] is True


def test_adim_stops_at_the_first_accepted_line_and_sums_up(make_register, run_mode):
    # Every field but the unit price: the 17th variant.
    sim = make_register(faults={"tran_line_fields": [
        "ProcessType", "DepartmentId", "ItemName", "Amount", "Quantity", "TaxRate"]})
    _, t = run_mode("adim", sim.address)
    answer(t, "Devam edilsin mi? (E/H): ", "e")
    assert finish(t) == 0
    screen = t.screen()
    assert "    DEP 3 ad=HIRDAVAT kdvGrup=4 fiyat=000000000000 birim=01 prog=1" in screen
    assert ("  [17] ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1000 "
            "TaxRate=20 -> BAŞARILI") in screen
    assert "ÖZET:\n  4: 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n  OK: 17\n" in screen
    assert "Ödeme tipi 1 kabul edildi. Fişte ödeme şekli ne yazıyor (NAKİT mi)?" in screen
    coloured = t.screen(colours=True)
    assert "\x1b[93m  [1] ProcessType=1 " in coloured  # refusals in yellow
    assert "\x1b[92m  [17] ProcessType=1 " in coloured  # the accepted one in green
    # After the green lines the question is back in the console's own colour.
    assert "\x1b[39mŞimdi 1,00 TL'lik GERÇEK nakit satış fişi" in coloured
    assert len(sim.received("msgREQ_DoTran")) == 17
    receipt = sim.state()["receipts"][-1]
    assert [(line["ItemName"], line["amount"]) for line in receipt["lines"]] == [("DENEME", 100)]
    assert receipt["payments"] == [{"type": "1", "amount": 100}]


def test_adim_closes_the_empty_receipt_when_every_line_is_refused(make_register, run_mode):
    sim = make_register()
    _, t = run_mode("adim", sim.address)
    answer(t, "Devam edilsin mi? (E/H): ", "E")
    assert finish(t) == 0
    screen = t.screen()
    assert "ÖZET:\n  4: 75 değer\n" in screen
    assert "Ürün satırı yazılamadı; boş fiş iptal edildi." in screen
    assert len(sim.received("msgREQ_DoTran")) == 75
    state = sim.state()
    assert state["tran_status"] == 1
    assert (state["receipts"][-1]["lines"], state["receipts"][-1]["total"]) == ([], 0)


@pytest.mark.parametrize("mode", ["satis", "adim"])
def test_a_failed_connection_test_ends_at_once_with_code_one(run_mode, mode):
    _, t = run_mode(mode, f"127.0.0.1:{free_port()}")
    assert t.wait_exit() == 1
    screen = t.screen()
    assert "  -> Cihaza bağlanılamadı (" in screen
    assert ENTER not in screen


def test_redirected_the_modes_read_and_write_plain_utf8(make_kopru, make_register):
    sim = make_register()
    k = make_kopru().start("satis", sim.address)
    k.send_line("h")
    k.send_line("")
    assert k.wait() == 0
    out = k.proc.stdout.read().decode("utf-8")
    assert "== HAVYA 2,00 TL nakit satış (Bilsoft kaydındaki biçimle) ==\n" in out
    assert "Devam? (E/H): \nKapatmak için Enter...\n" in out
    assert "\x1b" not in out and "\r" not in out
    assert sim.received("msgREQ_RcptBegin") == []
