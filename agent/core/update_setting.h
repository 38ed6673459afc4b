#pragma once
// The optional "update" object of ayarlar.json: where the agent looks for its updates and how
// often. Read apart from the other settings, so that a spoiled one is skipped with a log line
// and changes nothing else.

#include <boost/json.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dravok::core {

struct UpdateSetting {
  // The feed's address; empty: no checks at all.
  std::string url;
  double checkHours = 6;    // between two checks, each with some jitter
  double idleMinutes = 10;  // with no request but the quiet ones before a switch by itself
  // The first check after start; left out: a random time of 1 to 10 minutes.
  std::optional<double> firstCheckMinutes;
};

// Whether url may be a feed: https:// to any host, or plain http:// to this computer alone, its
// host exactly 127.0.0.1 or localhost (a bare prefix would let "http://localhost.example.com"
// and "http://127.0.0.1@example.com" through). No user name in it, no space or control byte.
bool usableFeedUrl(std::string_view url);

// The "update" of a settings file's JSON. Without one (or with a url that is not usable, or an
// object of another shape, each told to `skipped`) the feed is defaultUrl, the build's own
// (none in this repository); "url": "" turns the checks off even then. A number of the wrong
// kind is told and its default kept.
UpdateSetting readUpdateSetting(const boost::json::value& file, std::string_view defaultUrl,
                                const std::function<void(std::string_view)>& skipped);

}  // namespace dravok::core
