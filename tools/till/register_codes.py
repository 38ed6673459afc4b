"""The simulated fiscal register's vocabulary: the message tags as the vendor's library names
them, the register's own result codes, transaction statuses and modes, and what the link does
with an answer."""
import enum


class Tag(enum.IntEnum):
    """The message tags the simulator knows, named as the vendor's library names them; a
    response's tag is its request's plus one."""
    msgREQ_GMP3Echo = 1
    msgREQ_GMP3Pair = 3
    msgREQ_Ping = 11
    msgREQ_RcptBegin = 15
    msgREQ_ReceiptEnd = 17
    msgREQ_DoTran = 19
    msgREQ_GetReceiptTot = 21
    msgREQ_DoPayment = 23
    msgREQ_InfoInquiry = 25
    msgRSP_InfoInquiry = 26
    msgREQ_PrintReport = 31
    msgREQ_CashierLogin = 41
    msgREQ_ChangeEcrMode = 43
    msgREQ_BatchTran = 57
    msgREQ_GetVatRates = 61
    msgREQ_GetDepList = 63


def tag_name(tag):
    """The library's name of a tag, or its number as text when it has none."""
    return Tag(tag).name if tag in Tag._value2member_map_ else str(tag)

# The register's own codes.
OK, BAD_COMMAND, UNEXPECTED, BAD_ITEM, BAD_PARAM, NO_RECEIPT, RECEIPT_OPEN = 0, 1, 2, 3, 4, 5, 6
BAD_AMOUNT, BAD_CASHIER, NO_CASHIER, NOT_PAID, PAID_CANNOT_CANCEL = 7, 8, 9, 10, 12
NOT_SALE_MODE, NOT_ADMIN_MODE, NOT_PAIRED, CARD_TIMEOUT = 15, 16, 18, 244
# A refusal some registers give instead of NO_CASHIER: a cashier login is needed first.
LOGIN_REQUIRED = 208
# Transaction statuses: no receipt open, a receipt open, the open receipt in its payment phase.
TRAN_FINISHED, TRAN_RECEIPT_OPEN, TRAN_PAYMENT_PHASE = 1, 3, 4
MODE_SALE, MODE_ADMIN = 2, 3

# The most lines one batch may carry.
MAX_BATCH_ITEMS = 8


class Outcome:
    """What the link does with a received message."""

    def __init__(self, reply=None, drop=False, delay=0.0, garble=None):
        self.reply = reply      # (tag, fields) or None for no answer
        self.drop = drop        # close the link after (instead of) answering
        self.delay = delay      # seconds before answering
        self.garble = garble    # None | "checksum" | "cut"


def amount_of(text):
    text = (text or "").strip()
    return int(text) if text.isdigit() else None
