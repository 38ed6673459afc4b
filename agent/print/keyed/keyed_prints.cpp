#include "agent/print/keyed/keyed_prints.h"

#include "common/json/json_codec.h"
#include "common/text/text_digest.h"

namespace dravok::print::keyed {

namespace bj = boost::json;

namespace {

KeyedAnswer errorAnswer(unsigned status, const std::string& message) {
  std::string body;
  writeJson(body, bj::object{{"error", message}, {"ok", false}});
  return {status, body};
}

constexpr std::string_view kOtherBody =
    "Bu Idempotency-Key başka bir fişle kullanıldı; yeni fiş için yeni anahtar gönderin.";
constexpr std::string_view kUnknown =
    "Bu fişin yazdırılıp yazdırılmadığı bilinmiyor; kağıda bakın, gerekirse yeni anahtarla "
    "yeniden yazdırın.";
constexpr std::string_view kStillPrinting =
    "Bu anahtarla bir fiş şu anda yazdırılıyor; biraz sonra yeniden deneyin.";

// The first attempt's reply, marked as a repeat's.
KeyedAnswer replayOf(unsigned status, const std::string& text) {
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return {status, text};
  bj::object reply = parsed->get_object();
  reply["replayed"] = true;
  std::string body;
  writeJson(body, reply);
  return {status, body};
}

}  // namespace

std::string bodyDigest(std::string_view body) {
  std::string text(body);
  if (auto parsed = parseJson(body)) {
    // The JSON writer sorts object keys at every depth and writes numbers in their shortest form.
    text.clear();
    writeJson(text, *parsed);
  }
  return sha1Digest(text);
}

std::variant<KeyedAnswer, std::unique_ptr<PrintAttempt>> KeyedPrints::begin(
    const std::string& key, const std::string& route, const std::string& digest,
    std::chrono::steady_clock::time_point waitUntil) {
  std::unique_lock lock(mutex_);
  if (Status ready = journal_.ready(); !ready) return errorAnswer(503, ready.error().message);
  const KeyedPrint* print = journal_.find(key);
  if (print != nullptr && (print->digest != digest || print->route != route)) {
    return errorAnswer(422, std::string(kOtherBody));
  }
  // The first attempt runs here now: its answer is the repeat's.
  if (!endedOne_.wait_until(lock, waitUntil, [&] { return underWay_.count(key) == 0; })) {
    return errorAnswer(503, std::string(kStillPrinting));
  }
  print = journal_.find(key);
  if (print != nullptr && print->replyStatus)
    return replayOf(*print->replyStatus, print->replyBody);
  // Cut short after its bytes may have gone out (the agent was killed while it printed): only
  // the paper knows.
  if (print != nullptr && print->sending && !print->unsent) {
    return errorAnswer(409, std::string(kUnknown));
  }
  // Kept for its printer, not printed yet: where it is.
  if (print != nullptr && print->heldStatus) return replayOf(*print->heldStatus, print->heldBody);
  // New, or ended (or cut short) with nothing sent: this attempt prints.
  if (print == nullptr || print->unsent) {
    if (Status noted = journal_.record(key, PrintStep::received,
                                       bj::object{{"route", route}, {"digest", digest}});
        !noted) {
      return errorAnswer(
          503, "Yazdırma günlüğüne yazılamadı (" + noted.error().message + "); fiş yazdırılmadı.");
    }
  }
  underWay_[key] = true;
  return std::unique_ptr<PrintAttempt>(new PrintAttempt(*this, key));
}

std::size_t KeyedPrints::openKeys() {
  // Monitoring never waits for a journal line being written: it gets the count before it.
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock) return lastOpenKeys_;
  lastOpenKeys_ = journal_.openKeys();
  return lastOpenKeys_;
}

std::size_t KeyedPrints::openKeysSince(std::int64_t since) {
  std::lock_guard lock(mutex_);
  return journal_.openKeysSince(since);
}

Status KeyedPrints::noteSending(const std::string& key) {
  return note(key, PrintStep::sending);
}

void KeyedPrints::noteReply(const std::string& key, unsigned status, const std::string& body) {
  (void)note(key, PrintStep::reply,
             bj::object{{"status", static_cast<std::int64_t>(status)}, {"body", body}});
}

Status KeyedPrints::note(const std::string& key, PrintStep step, const bj::object& fields) {
  std::lock_guard lock(mutex_);
  return journal_.record(key, step, fields);
}

void KeyedPrints::ended(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    underWay_.erase(key);
  }
  endedOne_.notify_all();
}

Status PrintAttempt::sending() {
  Status noted = prints_.note(key_, PrintStep::sending);
  // Not noted, nothing goes out: the end says so, even when part of the line reached the disk.
  sending_ = noted.ok();
  if (!noted) {
    return Error{"Yazdırma günlüğüne yazılamadı (" + noted.error().message +
                 "); fiş yazdırılmadı."};
  }
  return {};
}

void PrintAttempt::finish(unsigned status, const std::string& body) {
  if (finished_) return;
  finished_ = true;
  // A reply that cannot be noted leaves the key cut short: a repeat says the paper knows.
  const bj::object reply{{"status", static_cast<std::int64_t>(status)}, {"body", body}};
  if (sending_) {
    (void)prints_.note(key_, PrintStep::reply, reply);
  } else if (status == 202) {
    (void)prints_.note(key_, PrintStep::held, reply);
  } else {
    (void)prints_.note(key_, PrintStep::unsent);
  }
  prints_.ended(key_);
}

PrintAttempt::~PrintAttempt() {
  if (!finished_) {
    finished_ = true;
    if (!sending_) (void)prints_.note(key_, PrintStep::unsent);
    prints_.ended(key_);
  }
}

}  // namespace dravok::print::keyed
