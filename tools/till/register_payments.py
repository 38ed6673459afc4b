"""The payment commands of the simulated register: cash and card payments, the card's
information questions and their answers."""
import secrets

from .register_codes import (BAD_AMOUNT, BAD_PARAM, CARD_TIMEOUT, NO_RECEIPT, OK,
                             TRAN_PAYMENT_PHASE, UNEXPECTED, Outcome, Tag, amount_of)


class PaymentCommands:
    """Mixed into Register: works on its state under its lock."""

    def _payment(self, tag, req, items):
        if not self._receipt_is_open():
            return self._reply(tag, NO_RECEIPT)
        kind = req.get("PaymentType", "")
        amount = amount_of(req.get("Amount"))
        if kind not in ("1", "2") or amount is None:
            return self._reply(tag, BAD_PARAM)
        drop = self.faults.take("drop_after_payment")
        if drop:
            if drop in ("finished", "paid"):
                self._take_payment(kind, amount)
            if drop == "finished":
                self._close_receipt()
            elif drop == "unpaid":
                self.tran_status = TRAN_PAYMENT_PHASE
            elif drop == "silent":
                self.faults.set({"no_answer": True})
            return Outcome(drop=True)
        if kind == "2":
            if self.faults["card_timeout"]:
                return self._reply(tag, CARD_TIMEOUT)
            if amount <= 0 or amount > self.total - self.paid:
                return self._reply(tag, BAD_AMOUNT)
            if self.faults["info_questions"] > 0:
                self.pending = {"kind": kind, "amount": amount,
                                "left": self.faults["info_questions"]}
                return self._question()
        return self._payment_done(kind, amount)

    def _question(self):
        return self._reply(Tag.msgREQ_DoPayment, OK,
                           [("CardPrefix", "454360"),
                            ("Amount", f"{self.pending['amount']:012d}")],
                           rsp_tag=Tag.msgREQ_InfoInquiry)

    def _info_answer(self, tag, req, items):
        if self.pending is None:
            return self._reply(tag, UNEXPECTED, rsp_tag=Tag.msgREQ_DoPayment + 1)
        self.pending["left"] -= 1
        if self.pending["left"] > 0:
            return self._question()
        pending, self.pending = self.pending, None
        return self._payment_done(pending["kind"], pending["amount"])

    def _take_payment(self, kind, amount):
        payment = {"type": kind, "amount": amount}
        if kind == "2":
            payment["auth_code"] = f"{secrets.randbelow(1000000):06d}"
        self.payments.append(payment)
        self.paid += amount
        self.tran_status = TRAN_PAYMENT_PHASE
        return payment

    def _payment_done(self, kind, amount):
        payment = self._take_payment(kind, amount)
        fields = [("TranStatus", "4"), ("Amount", f"{amount:012d}")]
        if kind == "2":
            fields += [("AuthCode", payment["auth_code"]), ("CardNum", "454360******1234")]
        return self._reply(Tag.msgREQ_DoPayment, OK, fields)
