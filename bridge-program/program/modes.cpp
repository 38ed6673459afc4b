#include "bridge-program/program/modes.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <thread>

#include "bridge-program/commands/replies.h"
#include "bridge-program/console/console_modes.h"
#include "bridge-program/service/bridge_request.h"
#include "bridge-program/service/run.h"
#include "bridge-program/service/serve.h"
#include "bridge-program/session/connection_settings.h"
#include "common/files/app_dir.h"
#include "common/files/file_lock.h"
#include "common/files/platform.h"
#include "common/json/json_codec.h"

namespace dravok::kopru {

namespace {

constexpr std::string_view kOtherBridgeRuns =
    "Bu bilgisayarda başka bir köprü programı (pos-kopru) çalışıyor; istek yazarkasaya "
    "gönderilmedi. Biraz sonra yeniden deneyin.";

// Runs one request outside the service loop; a request that cannot be made, or a library that
// fails, becomes an error reply.
bj::object runOnce(RegisterSession& session, const std::function<Result<BridgeRequest>()>& make) {
  LockedSession locked = session.lock();
  const Result<BridgeRequest> request = make();
  if (!request) return replyJson(bridgeError(request.error().message));
  return replyJson(replyOf(run(locked, *request)));
}

int deneme(ModeContext& ctx, const std::string& connection) {
  writeReplyLine(ctx.out, runOnce(ctx.session, [&]() -> Result<BridgeRequest> {
                   bj::object request;
                   request["action"] = "test";
                   if (Status read = connFromArg(request, connection); !read) return read.error();
                   return bridgeRequest(std::move(request));
                 }));
  return 0;
}

int oneShot(ModeContext& ctx) {
  const std::string input{std::istreambuf_iterator<char>(ctx.in), std::istreambuf_iterator<char>()};
  writeReplyLine(ctx.out, runOnce(ctx.session, [&] { return decodeRequest(input); }));
  return 0;
}

int console(ModeContext& ctx, const std::string& mode, const std::string& connection) {
  ctx.session.lock().setVendorLogFolder(joinPath(ctx.exeFolder, "log"));
  const Result<int> code = runConsoleMode(mode, connection, ctx.session, ctx.console);
  if (code) return *code;
  // The technician reads the error before the window closes.
  ctx.console.write("\nHATA: " + code.error().message + "\n", Colour::Red);
  ctx.console.write("\nKapatmak için Enter...\n", Colour::Plain);
  ctx.console.readLine();
  return 1;
}

}  // namespace

// The lock of the application folder's service bridge: held (nothing when another bridge holds
// it past the wait: one that an agent left behind may still be ending, and is given a moment),
// or an error when there can be no lock file at all.
Result<std::optional<FileLock>> takeServiceLock(const std::string& path,
                                                std::chrono::milliseconds wait) {
  std::error_code ec;
  std::filesystem::create_directories(fsPath(path).parent_path(), ec);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    auto lock = FileLock::tryTake(path);
    if (!lock || *lock || std::chrono::steady_clock::now() >= deadline) return lock;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int bridgeMain(const std::vector<std::string>& args, ModeContext& ctx) {
  const std::string mode = args.size() > 1 ? args[1] : "";
  const bool withConnection = args.size() > 2;
  int code;
  std::optional<FileLock> serviceLock;
  bool anotherRuns = false;
  if (mode == "servis" && !ctx.lockPath.empty()) {
    auto lock = takeServiceLock(ctx.lockPath, ctx.lockWait);
    if (!lock) {
      // Without a lock file this bridge still serves: its agent's job ends it with the agent.
      ctx.session.log("köprü kilidi alınamadı: " + lock.error().message);
    } else if (!*lock) {
      anotherRuns = true;
    } else {
      serviceLock = std::move(*lock);
    }
  }
  if (anotherRuns) {
    // Two bridges on one register drop each other's link, and on one journal each writes what
    // it alone saw.
    ctx.session.log("başka bir köprü programı çalışıyor; istek yanıtlanıp çıkılıyor");
    code = refuseService(ctx.in, ctx.out, kOtherBridgeRuns);
  } else if (mode == "servis") {
    if (ctx.journalPath.empty()) {
      code = serve(ctx.session, ctx.in, ctx.out, ctx.keepalivePeriod);
    } else {
      SaleJournal journal(
          JournalOptions{.path = ctx.journalPath,
                         .log = [&ctx](std::string_view text) { ctx.session.log(text); }});
      code = serve(ctx.session, ctx.in, ctx.out, ctx.keepalivePeriod, &journal);
    }
  } else if (mode == "deneme" && withConnection) {
    code = deneme(ctx, args[2]);
  } else if (withConnection && isConsoleMode(mode)) {
    code = console(ctx, mode, args[2]);
  } else {
    code = oneShot(ctx);
  }
  // On the way out the library is told to close its communication, if an object was made.
  ctx.session.lock().disconnect();
  return code;
}

}  // namespace dravok::kopru
