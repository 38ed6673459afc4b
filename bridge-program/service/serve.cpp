#include "bridge-program/service/serve.h"

#include <istream>
#include <ostream>
#include <string>

#include "bridge-program/commands/replies.h"
#include "bridge-program/service/bridge_request.h"
#include "bridge-program/service/keyed.h"
#include "bridge-program/service/run.h"
#include "common/json/json_codec.h"
#include "common/text/ascii.h"

namespace dravok::kopru {

bj::object serveLine(LockedSession& session, std::string_view line, SaleJournal* journal) {
  bj::object reply;
  const Result<BridgeRequest> request = decodeRequest(line);
  if (!request) {
    reply = replyJson(bridgeError(request.error().message));
  } else if (journal == nullptr) {
    reply = replyJson(replyOf(run(session, *request)));
  } else if (!request->key.empty()) {
    reply = runKeyed(session, *journal, *request);
  } else {
    // Without a key the request still settles the keyed requests whose receipts it ends.
    JournalSteps steps(*journal, "", session);
    reply = replyJson(replyOf(run(session, *request)));
  }
  reply["connected"] = session.connected();
  session.log("sonuç: " + replyText(reply, "status") + " " + replyText(reply, "message"));
  session.markUsed();
  return reply;
}

void writeReplyLine(std::ostream& out, const bj::object& reply) {
  std::string text;
  writeJson(text, reply);
  text.push_back('\n');
  out << text << std::flush;
}

int refuseService(std::istream& in, std::ostream& out, std::string_view message) {
  std::string line;
  while (std::getline(in, line)) {
    if (trimAscii(line).empty()) continue;
    Reply refused = err(message);
    refused.restart = true;
    bj::object reply = replyJson(refused);
    reply["connected"] = false;
    writeReplyLine(out, reply);
    break;
  }
  return 0;
}

int serve(RegisterSession& session, std::istream& in, std::ostream& out,
          std::chrono::milliseconds keepalivePeriod, SaleJournal* journal) {
  // The register's library is loaded while the bridge waits for its first request (the agent
  // starts it ahead of need), not during that request; loading it reaches no register. A
  // library that cannot be loaded is told by the request that needs it.
  (void)session.lock().loadLibrary();
  session.startKeepalive(keepalivePeriod);
  std::string line;
  while (std::getline(in, line)) {
    if (trimAscii(line).empty()) continue;
    // The lock is held from decoding the request until its reply is complete, not while the
    // reply is written.
    const bj::object reply = [&] {
      LockedSession locked = session.lock();
      return serveLine(locked, line, journal);
    }();
    writeReplyLine(out, reply);
    // The agent starts a fresh bridge after this reply; nothing more is read here.
    if (reply.contains("restart")) break;
  }
  session.stopKeepalive();
  session.lock().disconnect();
  return 0;
}

}  // namespace dravok::kopru
