#pragma once
// "/update" (what the updates are doing), "/update/check" (a check now, answered when it and its
// download have ended) and "/update/install" (the switch now, refused while the till is busy).

#include "agent/http/router.h"
#include "agent/update/updater.h"

namespace dravok::update {

// How long "/update/check" waits for the check and its download.
inline constexpr std::chrono::seconds kCheckAnswerWithin{120};

void addUpdateRoutes(http::Router& router, Updater& updater);

}  // namespace dravok::update
