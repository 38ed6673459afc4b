#include "bridge-program/console/technician.h"

#include <boost/algorithm/string/trim.hpp>

#include "bridge-program/commands/commands.h"
#include "bridge-program/session/parse_int.h"

namespace dravok::kopru {

namespace {
constexpr std::size_t kFieldNameWidth = 20;
}  // namespace

ecr::Members record(std::initializer_list<FieldValue> fields) {
  ecr::Members m;
  for (const auto& [member, value] : fields) m.*member = value;
  return m;
}

bool accepted(const CmdResult& r) {
  return r.result == 0 && parseInt(r.response.InternalErrNum) <= 0;
}

void Technician::say(std::string_view text, Colour colour) {
  std::string line(text);
  line.push_back('\n');
  console_.write(line, colour);
}

std::string Technician::readLine() {
  return console_.readLine().value_or("");
}

bool Technician::ask(std::string_view question) {
  console_.write(std::string(question) + " (E/H): ", Colour::Plain);
  const std::string answer = boost::algorithm::trim_copy(readLine());
  return answer == "E" || answer == "e";
}

void Technician::bekle(std::string_view what) {
  say("\n>>> YAZARKASAYA BAKIN: Şu an bir şey bastı mı? (" + std::string(what) +
          ")  Devam için Enter",
      Colour::Yellow);
  readLine();
}

void Technician::writeFields(const ecr::Members& response) {
  for (const ecr::TextField& f : ecr::membersTextFields()) {
    const std::string& value = response.*f.member;
    if (value.empty()) continue;
    std::string name(f.name);
    if (name.size() < kFieldNameWidth) name.resize(kFieldNameWidth, ' ');
    say("    " + name + " " + value, Colour::Grey);
  }
}

Result<ecr::Members, CmdFailure> Technician::step(std::string_view number, std::string_view title,
                                                  ecr::Tags tag, const ecr::Members& request) {
  say("\n[" + std::string(number) + "] " + std::string(title), Colour::Cyan);
  auto r = session_.cmd(tag, request);
  if (!r) return r.error();
  writeFields(r->response);
  lastOk_ = accepted(*r);
  if (lastOk_) {
    say("  -> BAŞARILI", Colour::Green);
  } else {
    std::string text = "  -> HATA " + std::to_string(r->result);
    const int internal = parseInt(r->response.InternalErrNum);
    if (internal > 0) {
      text += " / cihaz: " + std::to_string(internal) + " " + session_.errorExplain(internal);
    } else {
      text += ": " + session_.errorExplain(r->result);
    }
    say(text, Colour::Red);
  }
  return std::move(r->response);
}

Result<std::string, CmdFailure> Technician::durum() {
  const auto r = session_.cmd(ecr::Tags::msgREQ_Ping, {});
  if (!r) return r.error();
  const ecr::Members& status = r->response;
  return status.TranStatus + " " + session_.tranStatusExplain(parseInt(status.TranStatus)) +
         " / mod " + session_.modeExplain(parseInt(status.EcrMode)) + " / fiş " + status.ReceiptNum;
}

Result<bool, CmdFailure> Technician::acik() {
  const auto r = session_.cmd(ecr::Tags::msgREQ_Ping, {});
  if (!r) return r.error();
  return receiptOpen(r->response);
}

std::pair<std::string, std::string> Technician::readCashier() {
  console_.write("Kasiyer no (ör. 01): ", Colour::Plain);
  std::string id = boost::algorithm::trim_copy(readLine());
  console_.write("Kasiyer şifresi: ", Colour::Plain);
  std::string password = boost::algorithm::trim_copy(readLine());
  return {std::move(id), std::move(password)};
}

}  // namespace dravok::kopru
