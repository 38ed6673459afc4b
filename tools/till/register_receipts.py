"""The receipt commands of the simulated register: opening a receipt, its lines in batches or
one by one, its total, closing and cancelling it, and the receipt as the register prints it."""
from .register_codes import (BAD_ITEM, BAD_PARAM, MAX_BATCH_ITEMS, NO_CASHIER, NO_RECEIPT,
                             NOT_PAID, NOT_SALE_MODE, OK, PAID_CANNOT_CANCEL, RECEIPT_OPEN,
                             TRAN_FINISHED, TRAN_PAYMENT_PHASE, TRAN_RECEIPT_OPEN, UNEXPECTED,
                             MODE_SALE, amount_of)


class ReceiptCommands:
    """Mixed into Register: works on its state under its lock."""

    def _receipt_begin(self, tag, req, items):
        code = self.faults.take("receipt_open_code")
        if code:
            return self._reply(tag, code)
        if self._receipt_is_open():
            return self._reply(tag, RECEIPT_OPEN)
        if self.mode != MODE_SALE:
            return self._reply(tag, NOT_SALE_MODE)
        if self.cashier is None:
            return self._reply(tag, NO_CASHIER)
        self.receipt_num += 1
        self.lines, self.total, self.payments, self.paid = [], 0, [], 0
        self.tran_status = TRAN_RECEIPT_OPEN
        return self._reply(tag, OK, [("ReceiptNum", str(self.receipt_num)),
                                     ("ZNum", str(self.z_num)), ("TranStatus", "3")])

    def _batch(self, tag, req, items):
        if self.tran_status != TRAN_RECEIPT_OPEN:
            return self._reply(tag, UNEXPECTED if self.tran_status == TRAN_PAYMENT_PHASE else NO_RECEIPT)
        count = amount_of(req.get("BatchItemCnt"))
        if count is None or count != len(items) or not 0 < count <= MAX_BATCH_ITEMS:
            return self._reply(tag, BAD_PARAM)
        limit = self.faults["name_limit"]
        accepted = []
        for item in items:
            name = item.get("ItemName", "")
            amount = amount_of(item.get("Amount"))
            if (limit and len(name) > limit) or amount is None or not name.strip():
                if self.faults["partial_batch"]:
                    self._add_lines(accepted)
                return self._reply(tag, BAD_ITEM, [("TranStatus", "3")])
            accepted.append(dict(item, amount=amount))
        self._add_lines(accepted)
        return self._reply(tag, OK, [("TranStatus", "3"), ("Amount", f"{self.total:012d}")])

    def _add_lines(self, lines):
        for line in lines:
            self.lines.append(line)
            self.total += line["amount"]

    def _receipt_total(self, tag, req, items):
        if not self._receipt_is_open():
            return self._reply(tag, NO_RECEIPT)
        return self._reply(tag, OK, [("Amount", f"{self.total:012d}"),
                                     ("TranStatus", str(self.tran_status))])

    def _close_receipt(self, cancelled=False):
        self.receipts.append({"num": self.receipt_num, "z_num": self.z_num, "lines": self.lines,
                              "total": self.total, "payments": self.payments,
                              "cancelled": cancelled})
        self.journal.record({"receipt": printed_receipt(self.receipts[-1])})
        self.tran_status = TRAN_FINISHED
        self.pending = None

    def _receipt_end(self, tag, req, items):
        if not self._receipt_is_open():
            return self._reply(tag, NO_RECEIPT)
        if self.paid < self.total:
            return self._reply(tag, NOT_PAID)
        self._close_receipt()
        return self._reply(tag, OK, [("ReceiptNum", str(self.receipt_num)),
                                     ("ZNum", str(self.z_num)), ("TranStatus", "1")])

    def _do_tran(self, tag, req, items):
        if req.get("ProcessType") != "A7":
            return self._single_line(tag, req)
        if self.tran_status == TRAN_PAYMENT_PHASE:
            return self._reply(tag, PAID_CANNOT_CANCEL)
        if self.tran_status == TRAN_RECEIPT_OPEN:
            self._close_receipt(cancelled=True)
        return self._reply(tag, OK, [("TranStatus", str(self.tran_status))])

    def _single_line(self, tag, req):
        """One sale line by msgREQ_DoTran, accepted only in the configured field combination."""
        if self.tran_status != TRAN_RECEIPT_OPEN:
            return self._reply(tag, UNEXPECTED if self.tran_status == TRAN_PAYMENT_PHASE else NO_RECEIPT)
        wanted = self.faults["tran_line_fields"]
        if wanted is None or set(req) != set(wanted):
            return self._reply(tag, self.faults["tran_line_code"])
        amount = amount_of(req.get("Amount", "0"))
        if amount is None:
            return self._reply(tag, BAD_PARAM)
        self._add_lines([dict(req, amount=amount, single=True)])
        return self._reply(tag, OK, [("TranStatus", "3"), ("Amount", f"{self.total:012d}")])


def printed_receipt(receipt):
    """A closed or cancelled receipt as the register prints it: amounts in kuruş, quantities in
    thousandths, the department of each line and the payments by type."""
    return {
        "num": receipt["num"], "z_num": receipt["z_num"], "cancelled": receipt["cancelled"],
        "lines": [{"name": line.get("ItemName", ""), "quantity": amount_of(line.get("Quantity")),
                   "unit_price": amount_of(line.get("UnitPrice")), "amount": line["amount"],
                   "department": line.get("DepartId", ""), "barcode": line.get("Barcode", "")}
                  for line in receipt["lines"]],
        "total": receipt["total"],
        "payments": [{"type": {"1": "cash", "2": "card"}.get(p["type"], p["type"]),
                      "amount": p["amount"]} for p in receipt["payments"]],
    }
