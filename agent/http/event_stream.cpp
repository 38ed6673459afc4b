#include "agent/http/event_stream.h"

namespace dravok::http {

namespace {

// The source's events as the pieces of a reply that stays open.
class EventPieces final : public ReplyStream {
 public:
  explicit EventPieces(std::shared_ptr<EventSource> source) : source_(std::move(source)) {}
  std::optional<std::string> next() override {
    auto event = source_->next();
    if (!event) return std::nullopt;
    return eventText(*event);
  }
  void stop() override { source_->stop(); }
  std::chrono::milliseconds longest() const override { return source_->longest(); }

 private:
  std::shared_ptr<EventSource> source_;
};

}  // namespace

std::string eventText(const Event& event) {
  if (event.data.empty()) return ": keep-alive\n\n";
  return "data: " + event.data + "\n\n";
}

void answerWithEvents(Reply& reply, std::shared_ptr<EventSource> source) {
  reply.status = 200;
  reply.setHeader("Content-Type", "text/event-stream; charset=utf-8");
  reply.setHeader("Cache-Control", "no-cache");
  reply.stream = std::make_shared<EventPieces>(std::move(source));
}

}  // namespace dravok::http
