"""dravok.exe on a Windows set to Turkish (Wine under the Turkish locale): the system's own error
texts in its replies are Windows' Turkish ones, as the cashier reads Windows, and not its US
English ones. The words are Windows' own: they are compared with what the same Windows says in
English, not written down here."""
import re

import pytest

from till.agent import Agent
from till.wine import turkish_windows

FRAME = {"/print": "Yazdırılamadı: yazıcı açılamadı (", "/drawer": "Çekmece açılamadı: yazıcı açılamadı ("}
TURKISH_LETTERS = re.compile("[çğıöşüÇĞİÖŞÜ]")


@pytest.fixture(scope="module")
def prefix(till_printer, shared_prefix):
    return shared_prefix("cups", till_printer.env)


def system_texts(prefix, env):
    """The system's text in each route's reply for a printer that is no queue, from an agent
    started under `env`."""
    agent = Agent(prefix, env=env).start()
    try:
        texts = {}
        for path, body in (("/print", {"printer": "Yok", "lines": [{"t": "x"}]}),
                           ("/drawer", {"printer": "Yok"})):
            r = agent.post(path, body)
            assert r.status == 500, r.body
            error = r.json()["error"]
            assert error.startswith(FRAME[path]) and error.endswith(")"), error
            texts[path] = error[len(FRAME[path]):-1]
        return texts
    finally:
        agent.stop()


def test_an_unknown_printer_is_told_in_windows_turkish(prefix, till_printer):
    till_printer.clear()
    turkish = system_texts(prefix, turkish_windows())
    english = system_texts(prefix, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    print("Türkçe:", turkish, "English:", english)
    # The same error of the same call, once in each language.
    assert turkish["/print"] == turkish["/drawer"] and english["/print"] == english["/drawer"]
    assert turkish["/print"] != english["/print"]
    assert TURKISH_LETTERS.search(turkish["/print"]), turkish
    assert english["/print"].isascii(), english
    # Nothing was sent anywhere for the name.
    till_printer.settle()
    assert {name: list(p.documents) for name, p in till_printer.printers.items()} == {
        "Kasa": [], "Mutfak": []}
