#pragma once
// The bridge files travel gzip-packed inside the agent (they are most of its size); this reads
// them back out a piece at a time.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace dravok::terminal {

// The size of the unpacked file as the gzip trailer records it (modulo 4 GiB, far above any
// bridge file); 0 for data too short to be gzip.
std::uint64_t unpackedSize(std::string_view packed);

// Unpacks packed, handing each piece to take in order until the end or until take returns
// false. Damaged or cut data is an error, and so is anything after the first gzip member.
Status unpackPieces(std::string_view packed, const std::function<bool(std::string_view)>& take);

// The whole unpacked file.
Result<std::string> unpack(std::string_view packed);

}  // namespace dravok::terminal
