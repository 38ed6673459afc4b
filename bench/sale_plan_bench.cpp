// planSale: a basket worked out into register lines with exact decimals, per basket size
// (items_per_second counts lines); and one price read from text.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge-program/sale/decimal.h"
#include "bridge-program/sale/sale_plan.h"
#include "bridge-program/service/bridge_request.h"

namespace {

std::string basket(int lines) {
  std::string items;
  for (int i = 0; i < lines; ++i) {
    items += std::string(i ? "," : "") + R"({"name":"ayşe içli kurabiye )" + std::to_string(i) +
             R"(","quantity":0.333,"unit_price":"12,49","vat_rate":10,"barcode":"869000000)" +
             std::to_string(1000 + i) + "\"}";
  }
  return R"({"action":"sale","amount":1,"departments":{"10":"2"},"items":[)" + items + "]}";
}

void plan(benchmark::State& state) {
  const auto request = dravok::kopru::decodeRequest(basket(static_cast<int>(state.range(0))))->body;
  for (auto _ : state) {
    auto p = dravok::kopru::planSale(request);
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(plan)->Arg(1)->Arg(10)->Arg(200);

void parsePrice(benchmark::State& state) {
  for (auto _ : state) {
    auto d = dravok::kopru::Decimal::parse("1234.56");
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(parsePrice);

}  // namespace

BENCHMARK_MAIN();
