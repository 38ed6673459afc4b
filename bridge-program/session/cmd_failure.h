#pragma once
// The failure of one terminal command, as a value: what the exchanges, the commands and the sale
// return when they cannot go on. The kind says what the caller may do next: only a failure of
// the library itself leaves the register's state unknown to the bridge.

#include <string>
#include <string_view>

#include "bridge-program/seam/ecr_interface.h"
#include "common/result.h"

namespace dravok::kopru {

struct CmdFailure {
  enum class Kind {
    noTimeLeft,  // not sent: the exchange could not have ended within the request's time
    notNoted,    // not sent: the journal could not note the step first
    library,     // the library failed (or there is no connection to use): the request's error
    refused,     // the register answered with an error, or the command lacks what it needs
  };
  Kind kind;
  int code = 0;             // the refusal's result code (codeOf), -1 when nothing was sent
  std::string message;      // Turkish, as the reply shows it
  ecr::Members response{};  // of the refused exchange; empty when there was none
};

// Success, or the failure of a command step that produces nothing.
using CmdStatus = StatusOf<CmdFailure>;

inline constexpr std::string_view kNoTimeText =
    "Yazarkasa çok yavaş yanıt veriyor; sıradaki komut süre sınırına sığmayacağı için "
    "gönderilmedi.";

inline constexpr std::string_view kStepNotNoted =
    "İşlem günlüğü diske yazılamadığı için yazarkasaya gönderilmedi: ";

// A step the journal could not note (noteStep's error) as the command's failure.
inline CmdFailure notNoted(const Error& error) {
  return {CmdFailure::Kind::notNoted, -1, error.message};
}

}  // namespace dravok::kopru
