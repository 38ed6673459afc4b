// Bytes from the register's link: cutting frames out of them, reading messages and record text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge-program/wire/frame.h"
#include "bridge-program/wire/record_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace wire = dravok::ecr::wire;

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Fed in two parts, as a serial line delivers them; every frame found is whole and checked.
  wire::FrameReader reader;
  const std::size_t half = size / 2;
  reader.feed(bytes.substr(0, half));
  for (auto next = reader.next(); next.status != wire::FrameReader::Status::Incomplete;
       next = reader.next()) {
  }
  reader.feed(bytes.substr(half));
  for (auto next = reader.next(); next.status != wire::FrameReader::Status::Incomplete;
       next = reader.next()) {
    if (next.status != wire::FrameReader::Status::Frame) continue;
    FUZZ_CHECK(next.body.size() <= wire::kMaxBody);
    // A body that reads as a message writes back to a body that reads as the same message.
    if (const auto message = wire::decodeMessage(next.body)) {
      const auto again = wire::decodeMessage(wire::encodeMessage(*message));
      FUZZ_CHECK(again && again->seq == message->seq && again->tag == message->tag &&
                 again->fields == message->fields);
    }
  }

  // The same bytes as record text: what decodes, encodes and decodes to the same fields.
  if (const auto fields = wire::decodeRecordText(bytes)) {
    const auto again = wire::decodeRecordText(wire::encodeRecordText(*fields));
    FUZZ_CHECK(again && *again == *fields);
  }
  // And a frame of them is read back whole.
  wire::FrameReader whole;
  whole.feed(wire::encodeFrame(bytes.substr(0, std::min(size, wire::kMaxBody))));
  const auto read = whole.next();
  FUZZ_CHECK(read.status == wire::FrameReader::Status::Frame);
  FUZZ_CHECK(read.body == bytes.substr(0, std::min(size, wire::kMaxBody)));
  return 0;
}
