#pragma once
// What the technician modes share: coloured lines, questions, pauses, and steps that show every
// exchange with the register on screen. Every call uses the register session held by the mode.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "bridge-program/console/console.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

class Technician {
 public:
  Technician(LockedSession& session, Console& console) : session_(session), console_(console) {}

  LockedSession& session() { return session_; }

  // One line in the colour.
  void say(std::string_view text, Colour colour);
  // One typed line, "" once the input has ended.
  std::string readLine();
  // question + " (E/H): "; yes only for a trimmed E or e.
  bool ask(std::string_view question);
  // Asks the technician to look at the register, and waits for Enter.
  void bekle(std::string_view what);
  // Shows the step, makes the exchange and shows its response and outcome; returns the response.
  // The outcome is kept as lastOk. Fails as the exchange does (the library failing, say), with
  // only the step's title shown; the mode then ends.
  Result<ecr::Members, CmdFailure> step(std::string_view number, std::string_view title,
                                        ecr::Tags tag, const ecr::Members& request);
  bool lastOk() const { return lastOk_; }
  // The register's transaction status, register mode and receipt number, as one line.
  Result<std::string, CmdFailure> durum();
  // True while a receipt is open on the register.
  Result<bool, CmdFailure> acik();
  // Asks for the cashier's number and password; both are sent as typed, trimmed.
  std::pair<std::string, std::string> readCashier();
  // Every non-empty text field of a response, one grey line each.
  void writeFields(const ecr::Members& response);

 private:
  LockedSession& session_;
  Console& console_;
  bool lastOk_ = false;
};

// A request record with these text fields set.
using FieldValue = std::pair<std::string ecr::Members::*, std::string>;
ecr::Members record(std::initializer_list<FieldValue> fields);

// Success as the technician modes count it: the library's result 0 and no register error.
bool accepted(const CmdResult& r);

}  // namespace dravok::kopru
