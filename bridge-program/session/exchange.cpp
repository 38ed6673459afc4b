// Every exchange with the register goes through cmd, which logs it; send adds the result-code
// rule and turns a refusal into a CmdFailure.
#include <chrono>

#include "bridge-program/session/parse_int.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

namespace {
long long elapsedMs(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}
}  // namespace

Result<CmdResult, CmdFailure> LockedSession::cmd(ecr::Tags tag, const ecr::Members& request) {
  auto& object = session_->ecr_;
  if (!object) return CmdFailure{CmdFailure::Kind::library, -1, "Yazarkasa bağlantısı açık değil."};
  if (!fits(tag)) {
    log(ecr::tagName(tag) + " gönderilmedi: süre yetmiyor");
    return CmdFailure{CmdFailure::Kind::noTimeLeft, -1, std::string(kNoTimeText)};
  }
  const auto start = now();
  CmdResult r;
  auto sent = object->SendCmd2ECR(tag, request, r.response);
  if (!sent) {
    log(ecr::tagName(tag) + " istisna " + sent.error().message + " (" +
        std::to_string(elapsedMs(start, now())) + " ms)");
    return CmdFailure{CmdFailure::Kind::library, -1, sent.error().message};
  }
  r.result = *sent;
  log(ecr::tagName(tag) + " -> " + std::to_string(r.result) + " / yanıt " +
      ecr::tagName(r.response.ResponsedTag) + " / iç " + r.response.InternalErrNum + " / fiş " +
      r.response.TranStatus + " (" + std::to_string(elapsedMs(start, now())) + " ms)");
  return r;
}

int codeOf(const CmdResult& r) {
  if (r.result != 0) return r.result;
  const int internal = parseInt(r.response.InternalErrNum);
  return internal > 0 ? internal : 0;
}

std::string LockedSession::explainCode(int code, const ecr::Members& response) {
  std::string text = errorExplain(code);
  if (text.empty()) text = "hata " + std::to_string(code);
  // When the code is the register's own number, its explanation is already there.
  const auto internal = tryParseInt(response.InternalErrNum);
  if (internal && *internal != 0 && *internal != code) {
    text += " (" + errorExplain(*internal) + ")";
  }
  return text;
}

Result<ecr::Members, CmdFailure> LockedSession::send(ecr::Tags tag, const ecr::Members& request,
                                                     std::string_view failure) {
  auto r = cmd(tag, request);
  if (!r) return r.error();
  const int code = codeOf(*r);
  if (code == 0) return std::move(r->response);
  return CmdFailure{CmdFailure::Kind::refused, code,
                    std::string(failure) + ": " + explainCode(code, r->response),
                    std::move(r->response)};
}

}  // namespace dravok::kopru
