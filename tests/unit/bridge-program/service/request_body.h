#pragma once
// The object of a request line, for tests that write their requests (and replies) as JSON: the
// line must decode.

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string_view>

#include "bridge-program/service/bridge_request.h"

namespace dravok::kopru {

inline boost::json::object requestBody(std::string_view json) {
  auto request = decodeRequest(json);
  EXPECT_TRUE(request) << json;
  return request ? request->body : boost::json::object{};
}

}  // namespace dravok::kopru
