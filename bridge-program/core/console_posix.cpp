#include "bridge-program/core/console.h"

namespace kopru {

void PrepareConsole() {}

}  // namespace kopru
