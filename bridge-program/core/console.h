#pragma once

namespace kopru {

// UTF-8 on the console in both directions, and the standard streams left byte for byte (no
// line-end translation), so that every reply line ends in a single line feed.
void PrepareConsole();

}  // namespace kopru
