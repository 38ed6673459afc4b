#include "agent/terminal/terminal_routes.h"

#include <array>
#include <filesystem>

#include "agent/http/idempotency_key.h"
#include "agent/http/json_reply.h"
#include "agent/terminal/bridge_files.h"
#include "agent/terminal/json_object.h"
#include "common/files/app_dir.h"
#include "common/files/platform.h"
#include "common/journal/keyed_actions.h"
#include "common/json/json_codec.h"

namespace dravok::terminal {

namespace bj = boost::json;

namespace {

constexpr std::array<std::string_view, 9> kCommands{
    "status", "pair", "admin", "cashier", "singleread", "cancel", "xreport", "zreport", "release"};

constexpr std::string_view kNotInstalled =
    "Bu yazarkasa POS için üretici entegrasyon kitaplığı (GMP3 köprüsü) kurulu değil. Kart "
    "tutarını cihaza elle girip “Cihazda ödendi, elle onayla” ile kaydedin.";

// The field that carries the key to the bridge; only the header may set it.
constexpr std::string_view kKeyField = "idempotency_key";

constexpr std::string_view kReleased =
    "Yazarkasa bağlantısı bırakıldı; port başka programlar için serbest. Sonraki işlemde yeniden "
    "bağlanılır.";

// The "action" for the bridge, or nothing for a command that is not offered.
std::optional<std::string> actionOf(TerminalKind kind, const bj::object& request) {
  switch (kind) {
    case TerminalKind::sale:
      return "sale";
    case TerminalKind::test:
      return "test";
    case TerminalKind::cmd:
      break;
  }
  const bj::value* cmd = request.if_contains("cmd");
  if (cmd == nullptr || !cmd->is_string()) return std::nullopt;
  const std::string_view text = cmd->get_string();
  for (std::string_view allowed : kCommands) {
    if (text == allowed) return std::string(text);
  }
  return std::nullopt;
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(fsPath(path), ec) && !ec;
}

}  // namespace

http::Handler terminalHandler(TerminalKind kind, std::shared_ptr<const TerminalContext> context) {
  return [kind, context](http::Request& request, http::Reply& reply) {
    const http::BodyRead body = request.readBody(kTerminalBodyLimit);
    if (body.failed) {
      http::writeError(reply, 400, "Geçersiz istek");
      return;
    }
    std::optional<bj::object> parsed = parseObject(body.data);
    if (!parsed && nestedTooDeep(body.data)) {
      http::writeError(reply, 400, "Geçersiz istek: " + std::string(kJsonTooDeep));
      return;
    }
    bj::object object = std::move(parsed).value_or(bj::object{});
    const std::optional<std::string> action = actionOf(kind, object);
    if (!action) {
      http::writeError(reply, 400, "Bilinmeyen komut");
      return;
    }
    object["action"] = *action;
    // Each end of the request, as monitoring counts it.
    const auto noted = [&](const std::string& outcome, std::optional<bool> connected,
                           std::optional<std::string> error) {
      if (context->link) context->link->note(*action, outcome, connected, std::move(error));
    };
    // Only the header names a key; a body field of that name is dropped.
    object.erase(kKeyField);
    if (journal::keyApplies(*action)) {
      auto key = http::idempotencyKey(request);
      if (!key) {
        http::writeError(reply, 400, key.error().message);
        noted("bad_request", std::nullopt, std::nullopt);
        return;
      }
      if (*key) object[kKeyField] = **key;
    }

    if (context->awaitFiles) context->awaitFiles();
    const std::string exe = joinPath(context->appDir, std::string(kBridgeExeName));
    if (!fileExists(exe)) {
      http::writeError(reply, 501, std::string(kNotInstalled));
      noted("not_installed", std::nullopt, std::string(kNotInstalled));
      return;
    }
    if (*action == "release") {
      // Stopping the bridge makes it close its connection and free the port.
      context->bridge->stop();
      http::writeJSON(reply, 200,
                      JsonMap().set("message", kReleased).set("ok", true).set("status", "paid"));
      noted("paid", false, std::nullopt);
      return;
    }
    if (*action == "pair") {
      context->bridge->stop();
      context->clock->sleep(kPairPause);
    }

    // A keyed request is with the bridge until the call returns, whichever way.
    const bool keyed = object.contains(kKeyField) && context->link != nullptr;
    if (keyed) context->link->keyedBegan();
    struct KeyedEnd {
      RegisterLink* link;
      ~KeyedEnd() {
        if (link) link->keyedEnded();
      }
    } keyedEnd{keyed ? context->link : nullptr};
    auto answer = context->bridge->call(object, kTerminalTimeout, request.replyBy);
    if (!answer && answer.error().kind == CallError::Kind::refused) {
      context->log("pos isteği başlatılmadı: " + answer.error().message);
      http::writeError(reply, 503, answer.error().message);
      noted("refused", std::nullopt, std::nullopt);
      return;
    }
    if (!answer) {
      context->log("pos köprüsü hatası: " + answer.error().message);
      http::writeError(reply, 500, "POS cihazına ulaşılamadı: " + answer.error().message);
      noted("bridge_failed", false, "POS cihazına ulaşılamadı: " + answer.error().message);
      return;
    }
    if (answer->contains("key_conflict")) {
      const bj::value* message = answer->if_contains("message");
      http::writeError(reply, 422,
                       message != nullptr && message->is_string()
                           ? std::string(message->get_string())
                           : std::string("Bu Idempotency-Key başka bir istekle kullanıldı."));
      noted("key_conflict", std::nullopt, std::nullopt);
      return;
    }
    (*answer)["ok"] = true;
    http::writeJSON(reply, 200, *answer);
    // The bridge's own word on the register: its status, whether it answered, its message.
    const auto textOf = [&](std::string_view name) -> std::optional<std::string> {
      const bj::value* v = answer->if_contains(name);
      if (v == nullptr || !v->is_string()) return std::nullopt;
      return std::string(v->get_string());
    };
    const bj::value* connected = answer->if_contains("connected");
    const std::string status = textOf("status").value_or("unknown");
    const bool known = status == "paid" || status == "failed" || status == "error";
    noted(known ? status : "unknown",
          connected != nullptr && connected->is_bool() ? std::optional(connected->get_bool())
                                                       : std::nullopt,
          status == "paid" ? std::nullopt : textOf("message"));
  };
}

void addTerminalRoutes(http::Router& router, TerminalContext context) {
  auto shared = std::make_shared<const TerminalContext>(std::move(context));
  const http::RouteRules rules{.bodyLimit = kTerminalBodyLimit, .postOnly = true};
  router.add("/terminal", terminalHandler(TerminalKind::sale, shared), rules);
  router.add("/terminal/test", terminalHandler(TerminalKind::test, shared), rules);
  router.add("/terminal/cmd", terminalHandler(TerminalKind::cmd, shared), rules);
}

void addTerminalRoutes(http::Router& router, TerminalBridge& bridge, const std::string& appDir,
                       std::function<void()> awaitFiles, RegisterLink* link) {
  TerminalContext context;
  context.bridge = &bridge;
  context.appDir = appDir;
  context.awaitFiles = std::move(awaitFiles);
  context.link = link;
  addTerminalRoutes(router, std::move(context));
}

}  // namespace dravok::terminal
