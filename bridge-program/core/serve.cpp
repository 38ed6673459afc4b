#include "bridge-program/core/serve.h"

#include <istream>
#include <ostream>
#include <string>

#include "bridge-program/core/error_text.h"
#include "bridge-program/core/periodic_timer.h"
#include "bridge-program/core/request_decode.h"
#include "common/json_codec.h"

namespace kopru {

namespace {

bool Blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

std::string ReplyText(const bj::object& reply, std::string_view key) {
  const auto* v = reply.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

}  // namespace

bj::object ServeLine(PosKopru& k, std::string_view line) {
  bj::object reply;
  try {
    reply = k.Run(DecodeRequest(line));
  } catch (...) {
    reply = PosKopru::Err("Köprü hatası: " + ErrorText(std::current_exception()));
  }
  reply["connected"] = k.connected;
  k.Log("sonuç: " + ReplyText(reply, "status") + " " + ReplyText(reply, "message"));
  k.lastUse = k.Now();
  return reply;
}

int Serve(PosKopru& k, std::istream& in, std::ostream& out,
          std::chrono::milliseconds keepalivePeriod) {
  PeriodicTimer keepalive(keepalivePeriod, [&k] { k.KeepaliveTick(); });
  std::string line;
  while (std::getline(in, line)) {
    if (Blank(line)) continue;
    bj::object reply;
    {
      std::lock_guard lock(k.Gate);
      reply = ServeLine(k, line);
    }
    std::string text;
    dravok::json::writeValue(text, reply);
    text.push_back('\n');
    out << text << std::flush;
    // The agent starts a fresh bridge after this reply; nothing more is read here.
    if (reply.contains("restart")) break;
  }
  keepalive.Stop();
  std::lock_guard lock(k.Gate);
  k.Disconnect();
  return 0;
}

}  // namespace kopru
