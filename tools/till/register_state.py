"""The simulated fiscal register: its state, its answer to every message, its faults and the
journal of everything it received."""
import copy
import json
import secrets
import threading
import time

from .register_codes import (BAD_COMMAND, BAD_PARAM, NOT_PAIRED, OK, TRAN_FINISHED,
                             TRAN_PAYMENT_PHASE, TRAN_RECEIPT_OPEN, Outcome, Tag, tag_name)
from .register_payments import PaymentCommands
from .register_receipts import ReceiptCommands
from .register_reports import ReportCommands


# Faults: name -> (value when off, what it does).
FAULTS = {
    "echo_code": (0, "echo refused with this code"),
    "pair_code": (0, "pairing refused with this code"),
    "no_answer": (False, "true, or a list of tags: received but never answered"),
    "delay_ms": (0, "every answer waits this long"),
    "drop_after_payment": ("", "finished | paid | open | unpaid | silent: the next payment "
                               "drops the link unanswered; the register then closed the sale, "
                               "took the payment and kept the receipt open, left it open "
                               "unpaid, left it open unpaid in its payment phase (transaction "
                               "status 4, so that it can neither be closed nor cancelled), or "
                               "answers nothing more"),
    "name_limit": (0, "lines whose name is longer are refused with code 3"),
    "partial_batch": (False, "a refused batch keeps the lines before the refused one"),
    "card_timeout": (False, "card payments are answered with 244"),
    "receipt_open_code": (0, "receipt open refused with this code (9, 15, 208 ...)"),
    "receipt_open_times": (1, "that many times; 0 = always"),
    "report_code": (16, "the code refusing reports outside admin mode"),
    "info_questions": (0, "card payments ask this many information questions"),
    "codes": ([], 'list of {"tag": t, "code": c, "times": n, "still_done": b}: tag t answered '
                  "with code c, n times (0 = always); with still_done the command is carried "
                  "out all the same"),
    "garble": (None, '{"tag": t, "kind": "checksum" | "cut"}: one damaged answer'),
}
# Settings that the technician console modes of the bridge probe.
CONSOLE_FAULTS = {
    "tran_line_fields": (None, "list of field names: a single sale line (msgREQ_DoTran) is "
                               "accepted only with exactly these fields; off: every single "
                               "line is refused"),
    "tran_line_code": (BAD_PARAM, "the code refusing a single sale line"),
}
FAULTS.update(CONSOLE_FAULTS)
DEFAULT_FAULTS = {name: default for name, (default, _) in FAULTS.items()}


class Faults:
    """The faults set on the register, by the names of FAULTS. A fault that acts is taken: those
    that act once are cleared by it, those that act a set number of times count one down, so
    each fault is used up in this one place."""

    # Faults that act once, then are off again.
    ONCE = ("drop_after_payment", "garble")
    # A fault that acts as many times as another setting says (0: every time); then it is off.
    COUNTED_BY = {"receipt_open_code": "receipt_open_times"}

    def __init__(self):
        self._values = copy.deepcopy(DEFAULT_FAULTS)

    def __getitem__(self, name):
        return self._values[name]

    def set(self, values):
        for k in values:
            if k not in DEFAULT_FAULTS:
                raise ValueError(f"unknown fault {k}")
        self._values.update(values)
        return copy.deepcopy(self._values)

    def clear(self):
        self._values = copy.deepcopy(DEFAULT_FAULTS)

    def take(self, name, matches=None):
        """The fault's value when it is set (and `matches` says it applies), used up; None
        otherwise. For "codes", the first rule that matches, counted down by its own "times"."""
        value = self._values[name]
        if name == "codes":
            for rule in value:
                if matches is None or matches(rule):
                    self._count_down(rule, "times", lambda: value.remove(rule))
                    return rule
            return None
        if not value or (matches is not None and not matches(value)):
            return None
        if name in self.ONCE:
            self._values[name] = DEFAULT_FAULTS[name]
        elif name in self.COUNTED_BY:
            counter = self.COUNTED_BY[name]

            def off():
                self._values[name] = DEFAULT_FAULTS[name]
                self._values[counter] = DEFAULT_FAULTS[counter]
            self._count_down(self._values, counter, off)
        return value

    @staticmethod
    def _count_down(holder, key, off):
        times = holder.get(key, 0)
        if times > 0:
            holder[key] = times - 1
            if holder[key] == 0:
                off()


class Journal:
    """Everything the register received and did, in order, each entry numbered and timed; also
    appended to a file when one is given."""

    def __init__(self, path=None):
        self.path = path
        self.entries = []

    def record(self, entry):
        entry["n"] = len(self.entries)
        entry["time"] = round(time.time(), 3)
        self.entries.append(entry)
        if self.path:
            with open(self.path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def since(self, n=0):
        return copy.deepcopy(self.entries[n:])

    def clear(self):
        self.entries = []


class Register(ReceiptCommands, PaymentCommands, ReportCommands):
    """The register's state and its answer to every message: the link's pairing and status here,
    each family of commands in a module of its own."""


    def __init__(self, cashiers=None, mode=2, cashier="1", fiscal_id="JH20000123", z_num=42,
                 receipt_num=0, app_version="3.2.7", journal_path=None, faults=None):
        self.lock = threading.RLock()
        self.cashiers = dict(cashiers or {"1": "1234"})
        self.mode = mode
        self.cashier = cashier if cashier in self.cashiers else None
        self.fiscal_id = fiscal_id
        self.z_num = z_num
        self.receipt_num = receipt_num
        self.app_version = app_version
        self.tran_status = TRAN_FINISHED
        self.lines = []
        self.total = 0
        self.payments = []
        self.paid = 0
        self.receipts = []       # closed or cancelled receipts: {"num", "lines", "total", ...}
        self.reports = []        # "X" / "Z"
        self.session = None
        self.pending = None      # a card payment waiting for answers to its questions
        self.faults = Faults()
        self.journal = Journal(journal_path)
        self.drop_hook = None    # set by the server: drops the current TCP link
        # What answers each request the register knows once it is paired.
        self.handlers = {
            Tag.msgREQ_Ping: self._ping, Tag.msgREQ_RcptBegin: self._receipt_begin,
            Tag.msgREQ_BatchTran: self._batch, Tag.msgREQ_GetReceiptTot: self._receipt_total,
            Tag.msgREQ_DoPayment: self._payment, Tag.msgRSP_InfoInquiry: self._info_answer,
            Tag.msgREQ_ReceiptEnd: self._receipt_end, Tag.msgREQ_DoTran: self._do_tran,
            Tag.msgREQ_PrintReport: self._report, Tag.msgREQ_CashierLogin: self._login,
            Tag.msgREQ_ChangeEcrMode: self._change_mode, Tag.msgREQ_GetVatRates: self._vat_rates,
            Tag.msgREQ_GetDepList: self._department_list,
            Tag.msgREQ_InfoInquiry: self._info_inquiry,
        }
        if faults:
            self.set_faults(faults)

    # ---- control ------------------------------------------------------------------------

    def set_faults(self, values):
        with self.lock:
            return self.faults.set(values)

    def clear_faults(self):
        with self.lock:
            self.faults.clear()

    def set_state(self, values):
        with self.lock:
            for k, v in values.items():
                if k == "cashiers":
                    self.cashiers = dict(v)
                elif k in ("mode", "cashier", "tran_status", "z_num", "receipt_num", "fiscal_id",
                           "app_version", "total", "paid"):
                    setattr(self, k, v)
                elif k == "session":
                    self.session = v
                else:
                    raise ValueError(f"unknown state {k}")
            return self.state()

    def state(self):
        with self.lock:
            return {
                "mode": self.mode, "cashier": self.cashier, "tran_status": self.tran_status,
                "fiscal_id": self.fiscal_id, "z_num": self.z_num,
                "receipt_num": self.receipt_num, "lines": copy.deepcopy(self.lines),
                "total": self.total, "payments": copy.deepcopy(self.payments), "paid": self.paid,
                "receipts": copy.deepcopy(self.receipts), "reports": list(self.reports),
                "paired": self.session is not None, "pending_questions":
                    self.pending["left"] if self.pending else 0,
            }

    def journal_since(self, n=0):
        with self.lock:
            return self.journal.since(n)

    def clear_journal(self):
        with self.lock:
            self.journal.clear()

    def note(self, link, what):
        """Records something that was not a message (a damaged frame, a link event)."""
        with self.lock:
            self.journal.record({"link": link, "event": what})

    # ---- messages -----------------------------------------------------------------------

    def handle(self, link, seq, tag, fields):
        with self.lock:
            plain = {k: v for k, v in fields if not k.startswith("@") and
                     not k.startswith("BatchTranItems.")}
            link_fields = {k: v for k, v in fields if k.startswith("@")}
            items = _items(fields)
            entry = {"link": link, "seq": seq, "tag": tag, "name": tag_name(tag),
                     "fields": plain, "items": items}
            outcome = self._answer(tag, plain, link_fields, items)
            f = self.faults
            if outcome.reply is not None and _tag_listed(f["no_answer"], tag):
                outcome.reply = None
            if outcome.reply is not None:
                garble = f.take("garble", lambda g: g.get("tag") == tag)
                if garble:
                    outcome.garble = garble.get("kind", "checksum")
                outcome.delay = max(outcome.delay, f["delay_ms"] / 1000.0)
            entry["reply"] = None if outcome.reply is None else {
                "tag": outcome.reply[0],
                "fields": {k: v for k, v in outcome.reply[1] if not k.startswith("@")}}
            entry["code"] = None if outcome.reply is None else \
                int(dict(outcome.reply[1]).get("InternalErrNum", "0"))
            if outcome.drop:
                entry["dropped"] = True
            if outcome.garble:
                entry["garbled"] = outcome.garble
            self.journal.record(entry)
            return outcome

    def _answer(self, tag, req, link_fields, items):
        f = self.faults
        if tag == Tag.msgREQ_GMP3Echo:
            code = f["echo_code"]
            extra = [("@echo", link_fields.get("@echo", ""))] if code == 0 else []
            return self._reply(tag, code, extra)
        if tag == Tag.msgREQ_GMP3Pair:
            if f["pair_code"]:
                return self._reply(tag, f["pair_code"])
            self.session = secrets.token_hex(8)
            return self._reply(tag, OK, [("@session", self.session)] + self._status_fields())
        if self.session is None or link_fields.get("@session") != self.session:
            return self._reply(tag, NOT_PAIRED)
        forced = f.take("codes", lambda rule: rule.get("tag") == tag)
        if forced is not None and not forced.get("still_done"):
            return self._reply(tag, forced["code"])
        handler = self.handlers.get(tag)
        if handler is None:
            return self._reply(tag, BAD_COMMAND)
        outcome = handler(tag, req, items)
        if forced is not None and outcome.reply is not None:
            # The register did the work but answers with an error all the same.
            rsp_tag, fields = outcome.reply
            outcome.reply = (rsp_tag, [("InternalErrNum", f"{forced['code']:04d}")] +
                             [f for f in fields if f[0] != "InternalErrNum"])
        return outcome

    def _status_fields(self):
        return [("FiscalId", self.fiscal_id), ("ZNum", str(self.z_num)),
                ("AppVersion", self.app_version), ("EcrMode", str(self.mode)),
                ("TranStatus", str(self.tran_status)), ("ReceiptNum", str(self.receipt_num))]

    def _reply(self, tag, code, fields=(), rsp_tag=None):
        out = [("InternalErrNum", f"{code:04d}")] + list(fields)
        return Outcome(reply=(rsp_tag if rsp_tag is not None else tag + 1, out))

    def _receipt_is_open(self):
        return self.tran_status in (TRAN_RECEIPT_OPEN, TRAN_PAYMENT_PHASE)

    def _ping(self, tag, req, items):
        return self._reply(tag, OK, self._status_fields())


def _items(fields):
    items = {}
    for k, v in fields:
        if not k.startswith("BatchTranItems."):
            continue
        _, index, name = k.split(".", 2)
        if index.isdigit():
            items.setdefault(int(index), {})[name] = v
    return [items[i] for i in sorted(items)]


def _tag_listed(setting, tag):
    if setting is True:
        return True
    return isinstance(setting, list) and tag in setting
