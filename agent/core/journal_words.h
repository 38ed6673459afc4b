#pragma once
// The bridge's journal of keyed requests in the shop's words, for the status page: what each
// request was, its amount in lira, how it was paid and how it ended.

#include <string>
#include <string_view>

#include "common/journal/journal_index.h"

namespace dravok::core {

// "satış", "Z raporu", …; a name not known here as it is.
std::string actionWords(const journal::KeyedRequest& request);

// "kart" or "nakit" (a sale without a method is a card sale, as the bridge takes it).
std::string methodWords(const journal::KeyedRequest& request);

// "1.234,50 TL" for an amount given as a number or as a text with a decimal point or comma
// (rounded half up to the kuruş); anything else as it came.
std::string amountWords(std::string_view amount);

// "ödendi: …" and the like; for a request without a reply, whether anything of it reached the
// register ("gönderilmedi") or it may have been carried out.
std::string outcomeWords(const journal::KeyedRequest& request);

}  // namespace dravok::core
