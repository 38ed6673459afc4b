// X and Z reports. A register outside admin mode refuses them; it is switched to admin for the
// report and given back to the cashier afterwards.
#include <string>

#include "bridge-program/commands/commands.h"
#include "bridge-program/commands/replies.h"
#include "bridge-program/session/register_codes.h"

namespace dravok::kopru {

namespace {

// One report as the register knows it, with the texts the operator reads about it.
struct Report {
  const char* type;     // the register's ReportType
  const char* failed;   // refused
  const char* printed;  // done
};

constexpr Report kXReport{"100000", "X raporu alınamadı", "X raporu yazarkasadan basıldı."};
constexpr Report kZReport{"200000", "Z raporu alınamadı", "Z raporu yazarkasadan basıldı."};

bj::object printReport(LockedSession& session, const bj::object& request,
                       const ecr::Members& status, bj::object reply, const Report& which) {
  if (receiptOpen(status)) return err(kReceiptOpenMessage);
  ecr::Members report;
  report.ReportType = which.type;
  const CmdResult r = session.cmd(ecr::Tags::msgREQ_PrintReport, report);
  const int code = codeOf(r);
  if (code == kCodeNotAdminMode || code == kCodeNoCashier || code == kCodeLoginRequired) {
    ecr::Members admin;
    admin.EcrMode = kModeAdminText;
    session.send(ecr::Tags::msgREQ_ChangeEcrMode, admin, "Yönetici konumuna geçilemedi");
    session.send(ecr::Tags::msgREQ_PrintReport, report, which.failed);
    // The report is printed; a register the cashier could not take back is no reason to say
    // otherwise. Any other error (the library failing, our own) is the request's error.
    try {
      cashierLogin(session, request);
    } catch (const CmdException&) {
    }
  } else if (code != 0) {
    return err(std::string(which.failed) + ": " + session.explainCode(code, r.response));
  }
  return done(session, std::move(reply), which.printed);
}

}  // namespace

bj::object xReport(LockedSession& session, const bj::object& request, const ecr::Members& status,
                   bj::object reply) {
  return printReport(session, request, status, std::move(reply), kXReport);
}

bj::object zReport(LockedSession& session, const bj::object& request, const ecr::Members& status,
                   bj::object reply) {
  return printReport(session, request, status, std::move(reply), kZReport);
}

}  // namespace dravok::kopru
