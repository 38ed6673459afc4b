#pragma once
// "/scale/ports" and "/scale/read": the serial port list and one weight reading.

#include "agent/http/router.h"
#include "agent/scale/scale_read.h"

namespace dravok::scale {

// The reader (and its serial ports) must outlive the router.
void addScaleRoutes(http::Router& router, ScaleReader& scale);

}  // namespace dravok::scale
