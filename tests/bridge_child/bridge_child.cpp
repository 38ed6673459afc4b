// A stand-in for the bridge in the supervisor's process tests. It answers each request line by
// the request's "mode":
//   echo (or none)  the request back, with "pid" and "args" (the arguments after the program)
//   hello           the line "hello"
//   silent          nothing; ends when its input ends, leaving the file <dir>/closed-<pid>
//   stubborn        nothing, and keeps running after its input ends
//   restart         {"restart": true, ...} and ends, as the bridge does when the register is away
//   restart-once    the same the first time for a folder <dir> (which then holds the pid of that
//                   child in <dir>/restarted), an echo afterwards
//   restart-text    "restart": "true";  restart-number  "restart": 1
//   exit            ends without answering
//   slow            waits "ms" milliseconds, then echoes
//   handles         {"held": [...]}: "socket" when it holds a socket whose local port is
//                   "port", "pipe" when it holds a pipe that holds the text "marker"; it looks
//                   through every handle (descriptor) it has
// A line that is not one JSON object is answered with {"bad_line": <its length>}.

#include <boost/json.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "common/files/platform.h"
#include "common/json/json_codec.h"

#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <process.h>
#define getpid _getpid

#include "common/text/utf.h"
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace bj = boost::json;

namespace {

void sendLine(const std::string& text) {
  std::cout << text << '\n';
  std::cout.flush();
}

std::string field(const bj::object& o, const char* key) {
  const bj::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

void sleepForever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Files named by UTF-8 text, whatever the system's narrow code page.
std::ofstream create(const std::string& path) {
  return std::ofstream(dravok::fsPath(path), std::ios::binary);
}

int serve(const std::vector<std::string>& arguments);

// What of the parent's this process holds: the parent's sockets on `port`, and a pipe holding
// `marker`, found by trying every handle it could have.
bj::array heldHandles(int port, const std::string& marker) {
  bool socket = false, pipe = false;
  std::string buffer(marker.size(), '\0');
#ifdef _WIN32
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  for (std::uintptr_t value = 4; value < (1u << 16); value += 4) {
    sockaddr_in address{};
    int length = sizeof address;
    if (getsockname(static_cast<SOCKET>(value), reinterpret_cast<sockaddr*>(&address), &length) ==
            0 &&
        ntohs(address.sin_port) == port) {
      socket = true;
    }
    DWORD got = 0;
    if (PeekNamedPipe(reinterpret_cast<HANDLE>(value), buffer.data(),
                      static_cast<DWORD>(buffer.size()), &got, nullptr, nullptr) &&
        got == buffer.size() && buffer == marker) {
      pipe = true;
    }
  }
#else
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
      socket = true;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
        read(fd, buffer.data(), buffer.size()) == static_cast<ssize_t>(buffer.size()) &&
        buffer == marker) {
      pipe = true;
    }
  }
#endif
  bj::array held;
  if (socket) held.emplace_back("socket");
  if (pipe) held.emplace_back("pipe");
  return held;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(dravok::fromWide(argv[i]));
  return serve(arguments);
}
#else
int main(int argc, char** argv) {
  return serve(std::vector<std::string>(argv + 1, argv + argc));
}
#endif

namespace {

int serve(const std::vector<std::string>& arguments) {
  const long pid = static_cast<long>(getpid());
  bj::array args;
  for (const auto& a : arguments) args.emplace_back(a);

  std::string dir;  // the last folder a request named
  std::string line;
  while (std::getline(std::cin, line)) {
    bj::error_code ec;
    bj::value parsed = bj::parse(line, ec);
    if (ec || !parsed.is_object()) {
      sendLine(dravok::encodeJson(bj::value{{"bad_line", line.size()}}));
      continue;
    }
    bj::object request = parsed.get_object();
    const std::string mode = field(request, "mode");
    if (!field(request, "dir").empty()) dir = field(request, "dir");

    bj::object echo = request;
    echo["pid"] = pid;
    echo["args"] = args;
    bj::object restart{{"status", "error"}, {"message", "bağlantı yok"}, {"pid", pid}};

    if (mode == "hello") {
      sendLine("hello");
    } else if (mode == "silent") {
      continue;
    } else if (mode == "stubborn") {
      sleepForever();
    } else if (mode == "restart" || mode == "restart-once") {
      const std::string marker = dir + "/restarted";
      if (mode == "restart-once" && std::ifstream(dravok::fsPath(marker)).good()) {
        sendLine(dravok::encodeJson(echo));
        continue;
      }
      if (mode == "restart-once") create(marker) << pid;
      restart["restart"] = true;
      sendLine(dravok::encodeJson(restart));
      return 0;
    } else if (mode == "restart-text" || mode == "restart-number") {
      restart["restart"] = mode == "restart-text" ? bj::value("true") : bj::value(1);
      sendLine(dravok::encodeJson(restart));
    } else if (mode == "handles") {
      const bj::value* port = request.if_contains("port");
      sendLine(dravok::encodeJson(
          bj::value{{"held", heldHandles(port && port->is_number() ? port->to_number<int>() : 0,
                                         field(request, "marker"))}}));
    } else if (mode == "exit") {
      return 3;
    } else {
      if (mode == "slow") {
        const bj::value* ms = request.if_contains("ms");
        std::this_thread::sleep_for(
            std::chrono::milliseconds(ms && ms->is_number() ? ms->to_number<long long>() : 0));
      }
      sendLine(dravok::encodeJson(echo));
    }
  }
  // Input ended: the polite stop.
  if (!dir.empty()) create(dir + "/closed-" + std::to_string(pid)) << "bye";
  return 0;
}

}  // namespace
