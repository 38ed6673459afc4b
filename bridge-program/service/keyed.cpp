#include "bridge-program/service/keyed.h"

#include <string_view>

#include "bridge-program/commands/replies.h"
#include "bridge-program/journal/request_digest.h"
#include "bridge-program/sale/settle.h"
#include "bridge-program/service/run.h"
#include "bridge-program/session/request_text.h"

namespace dravok::kopru {

namespace {

constexpr std::string_view kKeyConflict =
    "Bu Idempotency-Key daha önce başka bir istekle kullanıldı; istek yazarkasaya gönderilmedi. "
    "Her yeni satış denemesi için yeni bir anahtar gönderin.";
constexpr std::string_view kUnfinishedCommand =
    "Bu anahtarla gönderilen önceki istek yarıda kaldı; sonucunu yazarkasadan kontrol edin. İstek "
    "yeniden gönderilmedi.";
constexpr std::string_view kEndedByCancel =
    "Satış yarıda kalmıştı; açık kalan fişini sonraki bir işlem iptal etti. Ödeme alınmadı.";
constexpr std::string_view kEndedByClose =
    "Satış yarıda kalmıştı; ödemesi alınmış fişi cihazda kapandı.";

using journal::Step;

// A reply that decides the request's outcome: once the register may have changed, or the
// request was answered with its result. An error before any change leaves the key free for the
// next attempt to run.
bool decides(const Reply& reply) {
  return reply.outcome != Outcome::error && !reply.restart;
}

bj::object received(const std::string& digest, const BridgeRequest& request) {
  bj::object fields;
  fields["digest"] = digest;
  fields["action"] = request.action;
  fields["amount"] = textOr(request.body, "amount", "");
  fields["method"] = textOr(request.body, "method", "");
  return fields;
}

// A command other than the sale: whatever it sends, it is not sent twice for one key.
CommandFunction sendCommand(const std::string& action) {
  return [action](LockedSession& session, const bj::object& body, const ecr::Members& status,
                  Reply reply) -> CommandResult {
    const Command command = findCommand(action);
    if (!command) return err("Bilinmeyen işlem: " + action);
    if (Status noted = session.noteStep(Step::sent); !noted) return notNoted(noted.error());
    return command(session, body, status, std::move(reply));
  };
}

CommandResult firstAttempt(LockedSession& session, const BridgeRequest& request) {
  if (request.action == "sale") return run(session, request);
  return runCommand(session, request, sendCommand(request.action));
}

// earlier is a copy: the journal's entry changes as the steps are noted.
CommandResult repeatOfUnfinished(LockedSession& session, const BridgeRequest& request,
                                 const journal::KeyedRequest earlier) {
  return runCommand(session, request,
                    [&](LockedSession& s, const bj::object& body, const ecr::Members& status,
                        Reply reply) -> CommandResult {
                      if (earlier.action == "sale") {
                        return settleSale(s, body, earlier, status, std::move(reply));
                      }
                      if (!earlier.hasStep(Step::sent)) {
                        return sendCommand(request.action)(s, body, status, std::move(reply));
                      }
                      reply.outcome = Outcome::failed;
                      reply.message = kUnfinishedCommand;
                      return reply;
                    });
}

}  // namespace

bj::object runKeyed(LockedSession& session, SaleJournal& journal, const BridgeRequest& request) {
  const std::string& key = request.key;
  // Without the journal read, a paid key would look new: nothing is sent.
  if (Status ready = journal.ready(); !ready) return replyJson(err(ready.error().message));
  const std::string digest = requestDigest(request.body);
  const journal::KeyedRequest* earlier = journal.find(key);
  if (earlier != nullptr && earlier->digest != digest) {
    Reply conflict = err(kKeyConflict);
    conflict.fields["key_conflict"] = true;
    return replyJson(conflict);
  }
  if (earlier != nullptr && earlier->reply) {
    session.log("istek tekrarı: önceki yanıt gönderildi (" + key + ")");
    bj::object reply = *earlier->reply;
    (void)journal.record(key, Step::replayed);
    reply["replayed"] = true;
    return reply;
  }

  JournalSteps steps(journal, key, session);
  if (earlier == nullptr) {
    if (Status noted = journal.record(key, Step::received, received(digest, request)); !noted) {
      return replyJson(err(std::string(kStepNotNoted) + noted.error().message));
    }
  }
  // The library failing decides nothing: it is answered as the bridge's error.
  const Reply reply = replyOf(earlier != nullptr ? repeatOfUnfinished(session, request, *earlier)
                                                 : firstAttempt(session, request));
  const bj::object written = replyJson(reply);
  if (decides(reply)) {
    if (Status noted = journal.record(key, Step::reply, {{"reply", written}}); !noted) {
      session.log("yanıt günlüğe yazılamadı: " + noted.error().message);
    }
  }
  return written;
}

JournalSteps::JournalSteps(SaleJournal& journal, std::string key, LockedSession& session)
    : journal_(journal), key_(std::move(key)), session_(session) {
  session_.setStepLog(this);
}

JournalSteps::~JournalSteps() {
  session_.setStepLog(nullptr);
}

Status JournalSteps::step(Step step, const bj::object& details) {
  if (key_.empty()) return {};
  return journal_.record(key_, step, details);
}

void JournalSteps::receiptEnded(const std::string& receiptNo, const std::string& zNo,
                                ReceiptEnd how) {
  for (const std::string& key : journal_.unfinishedWithReceipt(receiptNo, zNo)) {
    if (key == key_) continue;
    const journal::KeyedRequest* earlier = journal_.find(key);
    bool paid = false;
    switch (how) {
      case ReceiptEnd::cancelled:
        break;
      case ReceiptEnd::closed:
        // Paid in full, but with no payment of ours on it, it says nothing about this request.
        if (!earlier->hasStep(Step::payment)) continue;
        paid = true;
        break;
      case ReceiptEnd::ended:
        // Closed or cancelled: only the register's acceptance of this request's payment tells.
        if (!earlier->paymentTaken) continue;
        paid = true;
        break;
    }
    Reply ended{paid ? Outcome::paid : Outcome::failed,
                std::string(paid ? kEndedByClose : kEndedByCancel)};
    ended.fields["receipt_no"] = receiptNo;
    if (Status noted = journal_.record(key, Step::reply, {{"reply", replyJson(ended)}}); !noted) {
      session_.log("günlüğe yazılamadı: " + noted.error().message);
    }
  }
}

}  // namespace dravok::kopru
