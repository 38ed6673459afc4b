// This bridge version takes no sales yet; the request is refused without touching the register.
#include "bridge-program/core/sale.h"

namespace kopru {

bj::object Sale(PosKopru&, const bj::object&, const pos::Members&, bj::object) {
  return PosKopru::Err("Satış bu köprü sürümünde henüz yok.");
}

}  // namespace kopru
