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

CommandResult printReport(LockedSession& session, const bj::object& request,
                          const ecr::Members& status, Reply reply, const Report& which) {
  if (receiptOpen(status)) return err(kReceiptOpenMessage);
  ecr::Members report;
  report.ReportType = which.type;
  const auto r = session.cmd(ecr::Tags::msgREQ_PrintReport, report);
  if (!r) return r.error();
  const int code = codeOf(*r);
  if (code == kCodeNotAdminMode || code == kCodeNoCashier || code == kCodeLoginRequired) {
    ecr::Members admin;
    admin.EcrMode = kModeAdminText;
    if (auto changed =
            session.send(ecr::Tags::msgREQ_ChangeEcrMode, admin, "Yönetici konumuna geçilemedi");
        !changed) {
      return changed.error();
    }
    if (auto printed = session.send(ecr::Tags::msgREQ_PrintReport, report, which.failed);
        !printed) {
      return printed.error();
    }
    // The report is printed; a register the cashier could not take back is no reason to say
    // otherwise. The library failing is the request's error all the same.
    if (CmdStatus login = cashierLogin(session, request);
        !login && login.error().kind == CmdFailure::Kind::library) {
      return login.error();
    }
  } else if (code != 0) {
    return err(std::string(which.failed) + ": " + session.explainCode(code, r->response));
  }
  return done(session, std::move(reply), which.printed);
}

}  // namespace

CommandResult xReport(LockedSession& session, const bj::object& request, const ecr::Members& status,
                      Reply reply) {
  return printReport(session, request, status, std::move(reply), kXReport);
}

CommandResult zReport(LockedSession& session, const bj::object& request, const ecr::Members& status,
                      Reply reply) {
  return printReport(session, request, status, std::move(reply), kZReport);
}

}  // namespace dravok::kopru
