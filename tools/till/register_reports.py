"""The simulated register's reports, cashier login and modes, and the queries the bridge's
technician console modes read and probe (VAT rates, departments, information queries)."""
from .register_codes import (BAD_CASHIER, BAD_PARAM, MODE_ADMIN, MODE_SALE, NO_CASHIER, OK,
                             RECEIPT_OPEN)

# The department table the register answers msgREQ_GetDepList with: index, name, tax group,
# unit price in kuruş, unit, programmed.
DEPARTMENTS = [
    ("1", "GIDA", "1", 0, "01", "1"),
    ("2", "TEMIZLIK", "3", 0, "01", "1"),
    ("3", "HIRDAVAT", "4", 0, "01", "1"),
    ("4", "DEPARTMAN 4", "4", 0, "01", "0"),
]
# What the register tells about itself per information query type (msgREQ_InfoInquiry).
PROCESS_TYPES = ["A1", "A7"]
POINT_INFO = "Puan: 0"


class ReportCommands:
    """Mixed into Register: works on its state under its lock."""

    def _report(self, tag, req, items):
        kind = {"100000": "X", "200000": "Z"}.get(req.get("ReportType", ""))
        if kind is None:
            return self._reply(tag, BAD_PARAM)
        if self._receipt_is_open():
            return self._reply(tag, RECEIPT_OPEN)
        if self.mode != MODE_ADMIN:
            return self._reply(tag, self.faults["report_code"])
        self.reports.append(kind)
        if kind == "Z":
            self.z_num += 1
            self.receipt_num = 0
        return self._reply(tag, OK, [("ZNum", str(self.z_num))])

    def _login(self, tag, req, items):
        if self._receipt_is_open():
            return self._reply(tag, RECEIPT_OPEN)
        cid, pwd = req.get("CashierId", ""), req.get("CashierPwd", "")
        if cid not in self.cashiers or self.cashiers[cid] != pwd:
            return self._reply(tag, BAD_CASHIER)
        self.cashier = cid
        return self._reply(tag, OK, [("EcrMode", str(self.mode))])

    def _change_mode(self, tag, req, items):
        if self._receipt_is_open():
            return self._reply(tag, RECEIPT_OPEN)
        mode = req.get("EcrMode", "")
        if mode == str(MODE_SALE):
            if self.cashier is None:
                return self._reply(tag, NO_CASHIER)
            self.mode = MODE_SALE
        elif mode == str(MODE_ADMIN):
            # The admin position logs the cashier out; sale mode needs a login again.
            self.mode, self.cashier = MODE_ADMIN, None
        else:
            return self._reply(tag, BAD_PARAM)
        return self._reply(tag, OK, [("EcrMode", str(self.mode))])

    # ---- what the technician console modes read and probe ----------------------------------

    def _vat_rates(self, tag, req, items):
        return self._reply(tag, OK)

    def _department_list(self, tag, req, items):
        fields = []
        for i, (index, name, group, price, unit, programmed) in enumerate(DEPARTMENTS):
            fields += [(f"DepartmentList.{i}.{k}", v) for k, v in (
                ("Index", index), ("Name", name), ("TaxGroup", group),
                ("UnitPrice", f"{price:012d}"), ("Unit", unit), ("Programmed", programmed))]
        return self._reply(tag, OK, fields)

    def _info_inquiry(self, tag, req, items):
        kind = req.get("InfoQueryType", "")
        if kind == "1":
            return self._reply(tag, OK, [(f"ProcessList.{i}.ProcessType", t)
                                         for i, t in enumerate(PROCESS_TYPES)])
        if kind == "2":
            return self._reply(tag, OK, [("PointInfo", POINT_INFO)])
        return self._reply(tag, BAD_PARAM)
