#pragma once
// "/scale/ports", "/scale/read" and "/scale/watch": the serial port list, one weight reading,
// and the live reading as a stream of events.

#include "agent/http/event_stream.h"
#include "agent/http/router.h"
#include "agent/scale/scale_station.h"

namespace dravok::scale {

// The station (and its serial ports) must outlive the router and every watch it started.
void addScaleRoutes(http::Router& router, ScaleStation& scale);

// "seconds" of "/scale/watch": 1 to 120, 30 when left out.
inline constexpr std::int64_t kDefaultWatchSeconds = 30;
inline constexpr std::int64_t kMostWatchSeconds = 120;
// The stream is closed this long after its time at the latest, whatever the scale does.
inline constexpr std::chrono::seconds kWatchMargin{5};

// A watch's event as the stream's: the reading's JSON, or the keep-alive.
http::Event watchEvent(const ScaleWatch::Event& event);
// The same as it is sent.
std::string eventText(const ScaleWatch::Event& event);

}  // namespace dravok::scale
