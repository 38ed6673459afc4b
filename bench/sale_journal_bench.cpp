// What the journal of keyed requests adds to a sale: the same card sale through the bridge's
// service against an in-memory register, with and without an Idempotency-Key. Each keyed sale
// writes and flushes its steps to the disk (fsync); the counter flushes_per_sale says how many.
// The journal lies in the working folder, so that its flushes reach a real disk (not tmpfs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bridge-program/service/serve.h"
#include "tests/unit/bridge-program/service/model_register.h"
#include "tests/unit/common/fake_clock.h"

namespace {

using dravok::kopru::Environment;
using dravok::kopru::JournalOptions;
using dravok::kopru::RegisterSession;
using dravok::kopru::SaleJournal;
using dravok::kopru::testing::ModelLibrary;
using dravok::kopru::testing::ModelRegister;

const std::string kSale =
    R"({"conn":"ethernet","ip":"10.0.0.5","action":"sale","method":"card","amount":12.5,)"
    R"("items":[{"name":"ekmek","unit_price":10},{"name":"çay","unit_price":2.5}])";

void sale(benchmark::State& state) {
  const bool keyed = state.range(0) != 0;
  const std::filesystem::path folder =
      std::filesystem::current_path() / ("sale-journal-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "satis-gunlugu.jsonl").string();

  ModelRegister model;
  Environment env;
  env.loadLibrary = [&model]() -> dravok::Result<std::unique_ptr<dravok::ecr::EcrLibrary>> {
    return std::unique_ptr<dravok::ecr::EcrLibrary>(std::make_unique<ModelLibrary>(model));
  };
  dravok::testing::FakeClock clock;  // no pause takes time
  env.clock = &clock;
  env.appFolder = folder.string();
  RegisterSession session(std::move(env));
  SaleJournal journal(JournalOptions{.path = path});

  long n = 0;
  for (auto _ : state) {
    const std::string request =
        keyed ? kSale + R"(,"idempotency_key":"sepet-)" + std::to_string(++n) + "\"}" : kSale + "}";
    auto locked = session.lock();
    auto reply = dravok::kopru::serveLine(locked, request, &journal);
    if (reply.at("status") != "paid") state.SkipWithError("the sale was not paid");
  }
  std::size_t lines = 0;
  for (const std::string& key : journal.index().order()) {
    lines += journal.find(key)->lines.size();
  }
  state.counters["flushes_per_sale"] =
      static_cast<double>(lines) / static_cast<double>(state.iterations());
  std::filesystem::remove_all(folder);
}
BENCHMARK(sale)->ArgName("keyed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
