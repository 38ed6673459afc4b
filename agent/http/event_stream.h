#pragma once
// A reply of server-sent events (text/event-stream) over a reply that stays open: each event's
// JSON on a "data: " line, and between events now and then a comment that says the stream goes
// on, so that proxies and browsers keep it open. Any area's stream of events (the live weight,
// a drawer) goes out through it.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "agent/http/message.h"

namespace dravok::http {

struct Event {
  std::string data;  // the event's JSON; empty for the comment that keeps the stream open
};

class EventSource {
 public:
  virtual ~EventSource() = default;
  // The next event, waited for on a worker; nothing once the events have ended.
  virtual std::optional<Event> next() = 0;
  // The caller went away or the server stops: a next() under way returns soon, with the end.
  // From any thread, any number of times.
  virtual void stop() = 0;
  // The reply is closed this long after its head at the latest, whatever the source does.
  virtual std::chrono::milliseconds longest() const = 0;
};

// One event as it goes on the wire.
std::string eventText(const Event& event);

// The reply that sends the source's events: 200, the events' type, never cached.
void answerWithEvents(Reply& reply, std::shared_ptr<EventSource> source);

}  // namespace dravok::http
