// Every exchange with the register goes through cmd, which logs it; send adds the result-code
// rule and turns a failure into a CmdException.
#include <chrono>
#include <exception>

#include "bridge-program/session/parse_int.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

namespace {
long long elapsedMs(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}
}  // namespace

CmdResult LockedSession::cmd(ecr::Tags tag, const ecr::Members& request) {
  auto& object = session_->ecr_;
  if (!object) throw BridgeError{"Yazarkasa bağlantısı açık değil."};
  if (!fits(tag)) {
    log(ecr::tagName(tag) + " gönderilmedi: süre yetmiyor");
    throw CmdException{std::string(kNoTimeText), kNoTimeLeft, {}};
  }
  const auto start = now();
  CmdResult r;
  try {
    r.result = object->SendCmd2ECR(tag, request, r.response);
  } catch (const ecr::EcrException& e) {
    log(ecr::tagName(tag) + " istisna " + e.message + " (" +
        std::to_string(elapsedMs(start, now())) + " ms)");
    throw;
  } catch (const std::exception& e) {
    log(ecr::tagName(tag) + " istisna " + e.what() + " (" +
        std::to_string(elapsedMs(start, now())) + " ms)");
    throw;
  }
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

ecr::Members LockedSession::send(ecr::Tags tag, const ecr::Members& request,
                                 std::string_view failure) {
  CmdResult r = cmd(tag, request);
  const int code = codeOf(r);
  if (code == 0) return std::move(r.response);
  throw CmdException{std::string(failure) + ": " + explainCode(code, r.response), code,
                     std::move(r.response)};
}

}  // namespace dravok::kopru
