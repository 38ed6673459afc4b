// Every exchange with the register goes through Cmd, which logs it; Send adds the result-code
// rule and turns a failure into a CmdException.
#include <chrono>
#include <exception>

#include "bridge-program/core/parse_int.h"
#include "bridge-program/core/pos_kopru.h"

namespace kopru {

namespace {
long long ElapsedMs(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}
}  // namespace

CmdResult PosKopru::Cmd(pos::Tags tag, const pos::Members& request) {
  if (!ecr) throw BridgeError{"Yazarkasa bağlantısı açık değil."};
  const auto start = Now();
  CmdResult r;
  try {
    r.result = ecr->SendCmd2ECR(tag, request, r.response);
  } catch (const pos::EcrException& e) {
    Log(pos::tagName(tag) + " istisna " + e.message + " (" +
        std::to_string(ElapsedMs(start, Now())) + " ms)");
    throw;
  } catch (const std::exception& e) {
    Log(pos::tagName(tag) + " istisna " + e.what() + " (" +
        std::to_string(ElapsedMs(start, Now())) + " ms)");
    throw;
  }
  Log(pos::tagName(tag) + " -> " + std::to_string(r.result) + " / yanıt " +
      pos::tagName(r.response.ResponsedTag) + " / iç " + r.response.InternalErrNum + " / fiş " +
      r.response.TranStatus + " (" + std::to_string(ElapsedMs(start, Now())) + " ms)");
  return r;
}

int PosKopru::CodeOf(const CmdResult& r) {
  if (r.result != 0) return r.result;
  const int internal = ParseInt(r.response.InternalErrNum);
  return internal > 0 ? internal : 0;
}

std::string PosKopru::ExplainCode(int code, const pos::Members& response) {
  std::string text = ErrorExplain(code);
  if (text.empty()) text = "hata " + std::to_string(code);
  const auto internal = TryParseInt(response.InternalErrNum);
  if (internal && *internal != 0) text += " (" + ErrorExplain(*internal) + ")";
  return text;
}

pos::Members PosKopru::Send(pos::Tags tag, const pos::Members& request, std::string_view failure) {
  CmdResult r = Cmd(tag, request);
  const int code = CodeOf(r);
  if (code == 0) return std::move(r.response);
  throw CmdException{std::string(failure) + ": " + ExplainCode(code, r.response), code,
                     std::move(r.response)};
}

}  // namespace kopru
