#pragma once
// A connection of the HTTP front over Beast's test stream, for tests and fuzzing without
// sockets: what the connection needs of its stream besides reading and writing.

#include <boost/beast/_experimental/test/stream.hpp>
#include <string>

#include "agent/http/serving/connection_impl.h"

namespace dravok::http::serving {

using TestStream = boost::beast::test::stream;

template <>
struct StreamOps<TestStream> {
  static std::string remoteAddress(TestStream&) { return "127.0.0.1:50000"; }
  static void shutdownSend(TestStream&) {}
  static void close(TestStream& stream) { stream.close(); }
};

}  // namespace dravok::http::serving
