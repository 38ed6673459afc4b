#pragma once
// "/drawer/status" and "/drawer/watch": how the cash drawer is, as the printer it hangs on tells
// it (a printer reached directly; a spooler queue tells nothing of it), now and live.

#include "agent/http/router.h"
#include "agent/print/print_desk.h"

namespace dravok::print::drawer {

void addDrawerRoutes(http::Router& router, const PrintPlaces& places);

}  // namespace dravok::print::drawer
