#pragma once
#include <boost/json.hpp>

#include "bridge-program/core/pos_kopru.h"

namespace kopru {

// One fiscal receipt with its payment, from the request's basket.
bj::object Sale(PosKopru& k, const bj::object& request, const pos::Members& status,
                bj::object reply);

}  // namespace kopru
