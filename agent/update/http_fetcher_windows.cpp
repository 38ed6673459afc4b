// WinHTTP, loaded when the first file is fetched: the system's TLS and certificate checks, and
// its proxy settings (those of the user's Internet settings, automatic detection included, from
// Windows 8.1 on). Each blocking call is given what is left of the deadline as its time-out.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <charconv>

#include "agent/update/http_fetcher.h"
#include "common/system/proc_table.h"
#include "common/text/utf.h"

namespace dravok::update {

namespace {

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

struct WinHttp {
  decltype(&::WinHttpOpen) open = nullptr;
  decltype(&::WinHttpConnect) connect = nullptr;
  decltype(&::WinHttpOpenRequest) openRequest = nullptr;
  decltype(&::WinHttpSetTimeouts) setTimeouts = nullptr;
  decltype(&::WinHttpSetOption) setOption = nullptr;
  decltype(&::WinHttpSendRequest) sendRequest = nullptr;
  decltype(&::WinHttpReceiveResponse) receiveResponse = nullptr;
  decltype(&::WinHttpQueryHeaders) queryHeaders = nullptr;
  decltype(&::WinHttpQueryDataAvailable) queryDataAvailable = nullptr;
  decltype(&::WinHttpReadData) readData = nullptr;
  decltype(&::WinHttpCloseHandle) closeHandle = nullptr;
  HMODULE module = nullptr;
  bool loaded = false;
};

// Kept loaded for the life of the process once a check has needed it; an agent without updates
// never loads it.
const WinHttp& winHttp() {
  static const WinHttp api = [] {
    WinHttp w;
    w.module = LoadLibraryExW(L"winhttp.dll", /*hFile=*/nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    w.loaded = resolveProcs(w.module, {{"WinHttpOpen", w.open},
                                       {"WinHttpConnect", w.connect},
                                       {"WinHttpOpenRequest", w.openRequest},
                                       {"WinHttpSetTimeouts", w.setTimeouts},
                                       {"WinHttpSetOption", w.setOption},
                                       {"WinHttpSendRequest", w.sendRequest},
                                       {"WinHttpReceiveResponse", w.receiveResponse},
                                       {"WinHttpQueryHeaders", w.queryHeaders},
                                       {"WinHttpQueryDataAvailable", w.queryDataAvailable},
                                       {"WinHttpReadData", w.readData},
                                       {"WinHttpCloseHandle", w.closeHandle}}) == nullptr;
    return w;
  }();
  return api;
}

// WinHTTP's own errors have their texts in winhttp.dll, not in the system's table.
std::string errorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                      FORMAT_MESSAGE_FROM_SYSTEM |
                      (winHttp().module ? FORMAT_MESSAGE_FROM_HMODULE : 0);
  const DWORD n =
      FormatMessageW(flags, winHttp().module, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                     reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n > 0 && text != nullptr) out = fromWide(std::wstring_view(text, n));
  if (text != nullptr) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) {
    out.pop_back();
  }
  if (out.empty()) out = "WinHTTP hatası";
  return out + " (" + std::to_string(code) + ")";
}

class Internet {
 public:
  explicit Internet(HINTERNET h = nullptr) : h_(h) {}
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  ~Internet() {
    if (h_ != nullptr) winHttp().closeHandle(h_);
  }
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

FetchError failure(const std::string& url, std::string why) {
  return FetchError{FetchError::Kind::failed, url + ": " + std::move(why)};
}

// A call that failed: a time-out is the deadline's, anything else a failure with its text.
FetchError callFailure(const std::string& url, const char* what, Fetcher::TimePoint deadline) {
  const DWORD code = GetLastError();
  if (code == ERROR_WINHTTP_TIMEOUT || std::chrono::steady_clock::now() >= deadline) {
    return FetchError{FetchError::Kind::timedOut, url + " zamanında gelmedi"};
  }
  return failure(url, std::string(what) + ": " + errorText(code));
}

class WinHttpFetcher : public Fetcher {
 public:
  explicit WinHttpFetcher(std::string userAgent) : userAgent_(toWide(userAgent)) {}

  std::optional<FetchError> fetch(const std::string& url, std::uint64_t maxBytes,
                                  TimePoint deadline, const Sink& sink) override {
    const WinHttp& w = winHttp();
    const auto failed = [&](std::string why) { return failure(url, std::move(why)); };
    const auto callFailed = [&](const char* what) { return callFailure(url, what, deadline); };
    if (!w.loaded) return failed("winhttp.dll yüklenemedi");
    const auto parts = splitUrl(url);
    if (!parts) return failed("adres okunamadı");

    // A plain address is the loopback's (the settings take no other): no proxy stands between.
    Internet session([&] {
      HINTERNET h =
          w.open(userAgent_.c_str(),
                 parts->secure ? WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
      // Before Windows 8.1 there is no automatic kind: the machine's WinHTTP proxy setting.
      if (h == nullptr && parts->secure) {
        h = w.open(userAgent_.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                   WINHTTP_NO_PROXY_BYPASS, 0);
      }
      return h;
    }());
    if (!session) return callFailed("WinHTTP açılamadı");
    Internet connection(w.connect(session.get(), toWide(parts->host).c_str(), parts->port, 0));
    if (!connection) return callFailed("bağlanılamadı");
    Internet request(w.openRequest(connection.get(), L"GET", toWide(parts->target).c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   parts->secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return callFailed("istek açılamadı");
    return exchange(request.get(), url, maxBytes, deadline, sink);
  }

 private:
  // The request sent and its reply read.
  std::optional<FetchError> exchange(HINTERNET request, const std::string& url,
                                     std::uint64_t maxBytes, TimePoint deadline, const Sink& sink) {
    const WinHttp& w = winHttp();
    const auto failed = [&](std::string why) { return failure(url, std::move(why)); };
    const auto callFailed = [&](const char* what) { return callFailure(url, what, deadline); };
    // What is left of the deadline, for the next blocking call.
    const auto limitNext = [&] {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      const int ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 1, 24 * 3600 * 1000));
      // The wait for the reply's head has a limit of its own, which Wine also keeps while the
      // request is being sent.
      DWORD head = static_cast<DWORD>(ms);
      return w.setTimeouts(request, ms, ms, ms, ms) != FALSE &&
             w.setOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head, sizeof head);
    };
    if (!limitNext()) return callFailed("süre sınırı verilemedi");
    if (!w.sendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                       0)) {
      return callFailed("istek gönderilemedi");
    }
    if (!limitNext() || !w.receiveResponse(request, nullptr)) return callFailed("yanıt alınamadı");
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!w.queryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      return callFailed("yanıtın durumu okunamadı");
    }
    if (status == 404 || status == 403) {
      return FetchError{FetchError::Kind::notFound, url + " (" + std::to_string(status) + ")"};
    }
    if (status != 200) return failed("sunucu " + std::to_string(status) + " yanıtını verdi");

    // A declared length past the limit is refused before a byte of the body is read; a body
    // that ends short of it was cut.
    std::optional<std::uint64_t> declared;
    wchar_t length[32] = {};
    DWORD lengthSize = sizeof length;
    if (w.queryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length,
                       &lengthSize, WINHTTP_NO_HEADER_INDEX)) {
      const std::string text = fromWide(length);
      std::uint64_t n = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if ((ec == std::errc() && n > maxBytes) || ec == std::errc::result_out_of_range) {
        return FetchError{FetchError::Kind::tooLong,
                          url + " " + std::to_string(maxBytes) + " bayttan uzun"};
      }
      if (ec == std::errc()) declared = n;
    }

    std::string piece;
    std::uint64_t taken = 0;
    for (;;) {
      DWORD available = 0;
      if (!limitNext() || !w.queryDataAvailable(request, &available)) {
        return callFailed("yanıt yarıda kaldı");
      }
      DWORD read = 0;
      if (available > 0) {
        // One byte past the limit says enough: the rest is never read.
        const std::uint64_t room = maxBytes + 1 - taken;
        piece.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>({available, room, std::uint64_t{64} << 10})));
        if (!w.readData(request, piece.data(), static_cast<DWORD>(piece.size()), &read)) {
          return callFailed("yanıt yarıda kaldı");
        }
      }
      if (read == 0) {
        if (declared && taken < *declared) return failed("yanıt yarıda kaldı");
        return std::nullopt;  // the body has ended
      }
      taken += read;
      if (!sink(std::string_view(piece.data(), read))) return std::nullopt;
      if (taken > maxBytes) {
        return FetchError{FetchError::Kind::tooLong,
                          url + " " + std::to_string(maxBytes) + " bayttan uzun"};
      }
    }
  }

  std::wstring userAgent_;
};

}  // namespace

std::unique_ptr<Fetcher> makeHttpFetcher(const std::string& userAgent) {
  return std::make_unique<WinHttpFetcher>(userAgent);
}

}  // namespace dravok::update
