#include "bridge-program/core/modes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <istream>
#include <iterator>
#include <ostream>
#include <string_view>

#include "bridge-program/core/error_text.h"
#include "bridge-program/core/request_decode.h"
#include "bridge-program/core/serve.h"
#include "common/app_dir.h"
#include "common/json_codec.h"

namespace kopru {

namespace {

void PrintReply(std::ostream& out, const bj::object& reply) {
  std::string text;
  dravok::json::writeValue(text, reply);
  text.push_back('\n');
  out << text << std::flush;
}

// Runs one request outside the service loop; an unexpected error becomes an error reply.
bj::object RunOnce(PosKopru& k, const std::function<bj::object()>& request) {
  try {
    return k.Run(request());
  } catch (...) {
    return PosKopru::Err("Köprü hatası: " + ErrorText(std::current_exception()));
  }
}

int Deneme(ModeContext& ctx, const std::string& connection) {
  PrintReply(ctx.out, RunOnce(ctx.kopru, [&] {
               bj::object request;
               request["action"] = "test";
               PosKopru::ConnFromArg(request, connection);
               return request;
             }));
  return 0;
}

int OneShot(ModeContext& ctx) {
  const std::string input{std::istreambuf_iterator<char>(ctx.in), std::istreambuf_iterator<char>()};
  PrintReply(ctx.out, RunOnce(ctx.kopru, [&] { return DecodeRequest(input); }));
  return 0;
}

int Console(ModeContext& ctx, const std::string& mode) {
  ctx.kopru.logOverride = dravok::joinPath(ctx.exeFolder, "log");
  ctx.out << "Teknisyen ekranı \"" << mode << "\" bu köprü sürümünde yok.\n" << std::flush;
  return 1;
}

constexpr std::array<std::string_view, 4> kConsoleModes = {"adim", "satis", "izle", "kurtar"};

}  // namespace

int BridgeMain(const std::vector<std::string>& args, ModeContext& ctx) {
  const std::string mode = args.size() > 1 ? args[1] : "";
  const bool withConnection = args.size() > 2;
  int code;
  if (mode == "servis") {
    code = Serve(ctx.kopru, ctx.in, ctx.out, ctx.keepalivePeriod);
  } else if (mode == "deneme" && withConnection) {
    code = Deneme(ctx, args[2]);
  } else if (withConnection &&
             std::find(kConsoleModes.begin(), kConsoleModes.end(), mode) != kConsoleModes.end()) {
    code = Console(ctx, mode);
  } else {
    code = OneShot(ctx);
  }
  ctx.kopru.CloseOnExit();
  return code;
}

}  // namespace kopru
