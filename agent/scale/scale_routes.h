#pragma once
// "/scale/ports" and "/scale/read": the serial port list and one weight reading.

#include "agent/http/router.h"
#include "agent/scale/serial_ports.h"

namespace dravok::scale {

// The serial ports must outlive the router.
void addScaleRoutes(http::Router& router, SerialPorts& ports);

}  // namespace dravok::scale
