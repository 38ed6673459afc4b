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

// Entries of the allow-list that no browser sends as its Origin are told apart, with why in
// Turkish, and ignored: such an entry lets nothing through, whatever a program puts in the header.
TEST(AllowedOrigin, EntriesNoBrowserSendsAreIgnored) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://dukkan.example", nullptr},
      {"HTTPS://Dukkan.Example/", nullptr},
      {"https://dukkan.example:8443", nullptr},
      {"http://192.168.1.20:8080", nullptr},
      {"http://[::1]:8080", nullptr},
      {"http://[::1]", nullptr},
      {"https://xn--drnek-kua.com.tr", nullptr},
      {"chrome-extension://abcdef", nullptr},
      {"null", nullptr},
      {"dukkan.example", "başında https:// yok"},
      {"://dukkan.example", "başında https:// yok"},
      {"https://dukkan.example/kasa", "adresten sonra yol var; yalnızca https://alan.adı yazılır"},
      {"https://dukkan.example/kasa/", "adresten sonra yol var; yalnızca https://alan.adı yazılır"},
      {"https://dukkan.example?x=1", "adresten sonra yol var; yalnızca https://alan.adı yazılır"},
      {"https://kasa@dukkan.example", "tarayıcının gönderdiği biçimde değil"},
      {"https://dukkan .example", "tarayıcının gönderdiği biçimde değil"},
      {"https://örnek.com.tr",
       "Türkçe harfli adres; tarayıcı bunu xn-- ile başlayan biçimde gönderir"},
      {"https://", "alan adı yok"},
      {"https://:443", "alan adı yok"},
      {"https://dukkan.example:44a", "port sayı değil"},
      {"https://dukkan.example:", "port sayı değil"},
      {"https://dukkan.example:443", "tarayıcı bu portu yazmaz; port olmadan yazın"},
      {"http://dukkan.example:80", "tarayıcı bu portu yazmaz; port olmadan yazın"},
      {"", "boş"},
  };
  for (const auto& [entry, fault] : cases) {
    const auto found = originFault(entry);
    EXPECT_EQ(found.value_or(""), fault ? fault : "") << entry;
    // As an Origin the browser would send for it, it passes only when the entry can match.
    EXPECT_EQ(allowedOrigin(entry, {entry}), fault == nullptr && *entry != '\0') << entry;
  }
}

}  // namespace
}  // namespace dravok::http
