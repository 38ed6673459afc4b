#include "agent/core/journal_words.h"

#include <algorithm>
#include <span>
#include <utility>

namespace dravok::core {

namespace {

using Words = std::pair<std::string_view, std::string_view>;

constexpr Words kActionWords[] = {
    {"sale", "satış"},
    {"cancel", "fiş iptali"},
    {"xreport", "X raporu"},
    {"zreport", "Z raporu"},
    {"pair", "eşleşme"},
    {"admin", "yönetici modu"},
    {"cashier", "kasiyer girişi"},
    {"singleread", "tek okuma iptali"},
};

std::string wordFor(std::string_view name, std::span<const Words> words) {
  for (const auto& [key, word] : words) {
    if (key == name) return std::string(word);
  }
  return std::string(name);
}

}  // namespace

std::string actionWords(const journal::KeyedRequest& request) {
  return wordFor(request.action, kActionWords);
}

std::string methodWords(const journal::KeyedRequest& request) {
  if (request.method == "cash") return "nakit";
  if (request.method == "card" || (request.method.empty() && request.action == "sale"))
    return "kart";
  return request.method;
}

std::string amountWords(std::string_view amount) {
  const auto separator = amount.find_first_of(".,");
  const std::string_view whole = amount.substr(0, separator);
  std::string_view fraction =
      separator == std::string_view::npos ? std::string_view() : amount.substr(separator + 1);
  const auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !digits(whole) || !digits(fraction) ||
      (separator != std::string_view::npos && fraction.empty())) {
    return std::string(amount);
  }
  // Kuruş beyond the second decimal round half up, as the register rounds.
  std::string lira(whole);
  std::string kurus = std::string(fraction.substr(0, 2)) +
                      std::string(2 - std::min<std::size_t>(2, fraction.size()), '0');
  if (fraction.size() > 2 && fraction[2] >= '5') {
    std::string number = lira + kurus;
    for (std::size_t i = number.size(); i-- > 0;) {
      if (number[i] != '9') {
        ++number[i];
        break;
      }
      number[i] = '0';
      if (i == 0) number.insert(number.begin(), '1');
    }
    lira = number.substr(0, number.size() - 2);
    kurus = number.substr(number.size() - 2);
  }
  while (lira.size() > 1 && lira.front() == '0') lira.erase(lira.begin());
  for (std::size_t at = lira.size(); at > 3; at -= 3) lira.insert(at - 3, ".");
  return lira + "," + kurus + " TL";
}

std::string outcomeWords(const journal::KeyedRequest& request) {
  // Nothing of it reached the register: no receipt opened, no command sent.
  if (!request.reply && request.steps.empty()) return "gönderilmedi";
  if (!request.reply) return "yanıtsız kaldı; sonucunu yazarkasadan kontrol edin";
  constexpr Words kSale[] = {{"paid", "ödendi"}, {"failed", "ödenmedi"}, {"error", "hata"}};
  constexpr Words kCommand[] = {{"paid", "yapıldı"}, {"failed", "yapılamadı"}, {"error", "hata"}};
  std::string out;
  if (const auto* status = request.reply->if_contains("status"); status && status->is_string()) {
    out = wordFor(status->get_string(),
                  request.action == "sale" ? std::span(kSale) : std::span(kCommand));
  }
  if (const auto* message = request.reply->if_contains("message");
      message && message->is_string()) {
    if (!out.empty()) out += ": ";
    out += std::string(message->get_string());
  }
  return out;
}

}  // namespace dravok::core
