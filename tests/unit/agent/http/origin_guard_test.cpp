#include "agent/http/origin_guard.h"

#include <gtest/gtest.h>

namespace dravok::http {
namespace {

TEST(AllowedOrigin, Cases) {
  const std::vector<std::string> origins = {"https://dukkan.example",
                                            "https://www.dukkan.example/"};
  const std::pair<const char*, bool> cases[] = {
      {"https://dukkan.example", true},
      {"HTTPS://DUKKAN.EXAMPLE//", true},
      {"https://www.dukkan.example", true},
      {"http://dukkan.example", false},
      {"https://dukkan.example.evil", false},
      {"", false},
      {"null", false},
      {"http://localhost", true},
      {"http://localhost:5173", true},
      {"HTTP://LOCALHOST:5173/", true},
      {"http://127.0.0.1:8080", true},
      {"http://localhost:", false},
      {"http://localhost:80a", false},
      {"http://localhost.evil.example", false},
      {"http://localhost@evil.example", false},
      {"http://localhost:80/path", false},
      {"https://localhost", false},
      {"http://127.0.0.1.evil", false},
      {"http://127.0.0.1.evil.example", false},
      {"http://127.0.0.1", true},
      {"http://localhost/", true},
      {"http://LOCALHOST", true},
      {"HTTP://127.0.0.1:8080///", true},
      {"http://localhost:8080@evil.example", false},
      {"http://evil.example#http://localhost", false},
      {"http://localhost:8080/path", false},
      {"http://localhost:8080 ", false},
      {" http://localhost", false},
      {"http://localhost\\", false},
      {"http://[::1]:8080", false},
      {"http://127.0.0.2", false},
      {"https://LOCALHOST:443", false},
      {"https://127.0.0.1", false},
      {"file://", false},
      {"https://dukkan.example:443", false},
      {"https://dukkan.example.", false},
      {"https://xdukkan.example", false},
  };
  for (const auto& [origin, allowed] : cases)
    EXPECT_EQ(allowedOrigin(origin, origins), allowed) << origin;
  EXPECT_TRUE(allowedOrigin("null", {"null"}));
}

}  // namespace
}  // namespace dravok::http
