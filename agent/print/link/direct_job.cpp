#include "agent/print/link/direct_job.h"

#include <iterator>
#include <utility>
#include <vector>

#include "agent/printer/status_answers.h"

namespace dravok::print::link {

namespace {

using Ms = std::chrono::milliseconds;
using Question = printer::StatusAnswers::Question;

// The most taken from the link at once: answers are single bytes.
constexpr std::size_t kReadMost = 256;

Ms left(Clock& clock, Clock::TimePoint until) {
  const auto now = clock.now();
  return now >= until ? Ms(0) : std::chrono::ceil<Ms>(until - now);
}

std::string incomplete(printer::PrinterStatus status, const std::string& printer) {
  return "Fiş yazdırılırken yazıcıda sorun çıktı (" + std::string(printer::statusWords(status)) +
         "): " + printer + ". Fiş eksik çıkmış olabilir; yazıcıyı kontrol edin.";
}

std::string notWhole(const std::string& printer) {
  return "Fiş yazıcıya tam gönderilemedi: " + printer +
         ". Fiş eksik çıkmış olabilir; yazıcıyı kontrol edin.";
}

std::string untold(const std::string& printer) {
  return "Fiş yazıcıya gönderildi, ancak yazıcı sonra durumunu bildirmedi: " + printer +
         ". Fişin tam çıkıp çıkmadığına bakın.";
}

// The questions and answers of one link.
class Conversation {
 public:
  struct Three {
    Question printer, cause, paper;
  };

  Conversation(PrinterLink& link, Clock& clock) : link_(link), clock_(clock) {}

  // DLE EOT 1, 2 and 4, and their answers awaited until each has come or `quiet` passes
  // without a new one (each answer is the printer's progress); false when the link failed. In
  // one write, or each question once the answer before it has come, as the link asks: then a
  // wait run out sends the questions left at once, unawaited, as one write would have.
  bool askThree(Three& asked, Ms stall, Ms quiet) {
    if (!link_.questionsInTurn()) {
      asked = {answers_.ask(1), answers_.ask(2), answers_.ask(4)};
      return send(printer::statusRequest(1) + printer::statusRequest(2) + printer::statusRequest(4),
                  stall) &&
             await(quiet);
    }
    const std::pair<Question*, int> questions[] = {
        {&asked.printer, 1}, {&asked.cause, 2}, {&asked.paper, 4}};
    for (std::size_t i = 0; i < std::size(questions); ++i) {
      auto [question, n] = questions[i];
      *question = answers_.ask(n);
      if (!send(printer::statusRequest(n), stall) || !await(quiet)) return false;
      if (answers_.answer(*question)) continue;
      std::string rest;
      for (std::size_t j = i + 1; j < std::size(questions); ++j) {
        *questions[j].first = answers_.ask(questions[j].second);
        rest += printer::statusRequest(questions[j].second);
      }
      return rest.empty() || send(rest, stall);
    }
    return true;
  }
  // DLE EOT 1 along the receipt, and whatever the printer has sent meanwhile taken in, to tell
  // how far it has come.
  Question askOne(Ms stall, Status& sent) {
    const Question q = answers_.ask(1);
    sent = send(printer::statusRequest(1), stall);
    if (sent) {
      if (auto got = link_.read(kReadMost, Ms(0))) answers_.take(*got);
    }
    return q;
  }

  // The bytes. What the printer sends meanwhile waits for the next read: each call on a link
  // costs (a round trip to the wineserver under Wine), and one is always made soon enough.
  Status send(std::string_view bytes, Ms stall) { return link_.write(bytes, stall); }

  // Until every question has its answer, or `quiet` passes without a new one (each answer is
  // the printer's progress); false when the link failed first.
  bool await(Ms quiet) {
    std::size_t had = answered();
    auto lastNew = clock_.now();
    while (answers_.unanswered() > 0 && !answers_.confused()) {
      const auto until = lastNew + quiet;
      if (clock_.now() >= until) return true;
      auto got = link_.read(kReadMost, left(clock_, until));
      if (!got) return false;
      answers_.take(*got);
      if (answered() > had) {
        had = answered();
        lastNew = clock_.now();
      }
    }
    return true;
  }

  std::optional<printer::PrinterStatus> status(const Three& asked) const {
    return answers_.status(asked.printer, asked.cause, asked.paper);
  }
  // The answer to DLE EOT 1 of the last three asked that has one.
  std::optional<std::uint8_t> printerAnswer(const Three& last, const Three& before) const {
    if (auto a = answers_.answer(last.printer)) return a;
    return answers_.answer(before.printer);
  }
  // Every question answered, each answer its own question's: what the last ones say is sure.
  bool settled() const { return answers_.unanswered() == 0 && !answers_.confused(); }
  const printer::StatusAnswers& answers() const { return answers_; }

 private:
  std::size_t answered() const { return answers_.asked() - answers_.unanswered(); }

  PrinterLink& link_;
  Clock& clock_;
  printer::StatusAnswers answers_;
};

}  // namespace

std::optional<StatusLook> askStatus(PrinterLink& link, Clock& clock, Ms each) {
  Conversation talk(link, clock);
  Conversation::Three asked{};
  if (!talk.askThree(asked, each, each)) return std::nullopt;
  const auto status = talk.status(asked);
  const auto answer = talk.answers().answer(asked.printer);
  if (!status || !answer) return std::nullopt;
  return StatusLook{*status, *answer};
}

namespace {

// The job on the conversation; `before` and `after` are the three questions asked before it and
// after it.
DirectJobOutcome runOn(Conversation& talk, Conversation::Three& before, Conversation::Three& after,
                       const DirectTimes& times, const JobBytes& job, const std::string& name) {
  if (!talk.askThree(before, times.write, times.answer)) {
    return {{JobOutcome::refused, printer::statusMessage(printer::PrinterStatus::unreachable, name),
             printer::PrinterStatus::unreachable},
            printer::PrinterStatus::unreachable};
  }
  const std::optional<printer::PrinterStatus> told = talk.status(before);
  if (told && !printer::printable(*told))
    return {{JobOutcome::refused, printer::statusMessage(*told, name), *told}, told};

  // A printer that tells nothing of itself prints as before: no question goes with its bytes.
  if (job.beforeFirstByte) {
    if (Status go = job.beforeFirstByte(); !go) {
      return {{JobOutcome::refused, go.error().message, std::nullopt}, told};
    }
  }
  const std::string_view bytes = job.bytes;
  if (!told) {
    if (!talk.send(bytes, times.write))
      return {{JobOutcome::failed, notWhole(name), std::nullopt}, told};
    return {{}, told};
  }

  // The receipt, with a question now and then at a command's end: each answer says the printer
  // has taken the bytes before it, and one that says it stopped ends the sending.
  std::vector<Question> progress;
  std::size_t sent = 0;
  bool stopped = false;
  for (const std::size_t at : job.breaks) {
    if (at <= sent || at >= bytes.size() || at - sent < kProgressEvery) continue;
    Status ok = talk.send(bytes.substr(sent, at - sent), times.write);
    if (ok) progress.push_back(talk.askOne(times.write, ok));
    if (!ok) return {{JobOutcome::failed, notWhole(name), std::nullopt}, told};
    sent = at;
    for (const Question q : progress) {
      const auto answer = talk.answers().answer(q);
      stopped = stopped || (answer && printer::saysOffline(*answer));
    }
    if (stopped) break;
  }
  if (!stopped && !talk.send(bytes.substr(sent), times.write)) {
    return {{JobOutcome::failed, notWhole(name), std::nullopt}, told};
  }

  const bool answered = talk.askThree(after, times.write, times.stall) && talk.settled();
  const std::optional<printer::PrinterStatus> now =
      answered ? talk.status(after) : std::optional<printer::PrinterStatus>();
  // It said it stopped: the receipt did not come out whole, whatever it says now.
  if (stopped) {
    const printer::PrinterStatus why =
        now && !printer::printable(*now) ? *now : printer::PrinterStatus::offline;
    return {{JobOutcome::failed, incomplete(why, name), why}, now ? now : told};
  }
  if (!now || *now == printer::PrinterStatus::unknown) {
    return {{JobOutcome::untold, untold(name), printer::PrinterStatus::unknown}, told};
  }
  if (!printer::printable(*now)) return {{JobOutcome::failed, incomplete(*now, name), *now}, now};
  if (*now == printer::PrinterStatus::paperLow) {
    return {
        {JobOutcome::printed, printer::statusMessage(printer::PrinterStatus::paperLow, name), now},
        now};
  }
  return {{JobOutcome::printed, "", now}, now};
}

}  // namespace

DirectJobOutcome runDirectJob(PrinterLink& link, Clock& clock, const DirectTimes& times,
                              const JobBytes& job, const std::string& name) {
  Conversation talk(link, clock);
  // Questions are numbered as asked: the first three asked are before's, so after's stay on
  // them until it is asked.
  Conversation::Three before{}, after{};
  DirectJobOutcome outcome = runOn(talk, before, after, times, job, name);
  outcome.printerAnswer = talk.printerAnswer(after, before);
  return outcome;
}

}  // namespace dravok::print::link
