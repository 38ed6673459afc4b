// The floor of the agent's start and memory: the smallest Winsock server that answers "/ping"
// on 127.0.0.1:17788 as the agent does, one connection at a time, until "POST /quit". With
// "--printers" it first loads the spooler as the agent's start-up does (the printer list, the
// default queue opened and its status read), for the floor of an agent ready to print.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h.
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

void loadSpooler() {
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed,
                &count);
  std::vector<BYTE> list(needed);
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, list.data(), needed,
                &needed, &count);
  wchar_t name[256];
  DWORD size = 256;
  if (!GetDefaultPrinterW(name, &size)) return;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr)) return;
  needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  GetPrinterW(printer, 2, info.data(), needed, &needed);
  ClosePrinter(printer);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--printers") == 0) loadSpooler();
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(17788);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0) {
    return 2;
  }
  const std::string body = "{\"name\":\"Talvoren Nimbrel\",\"ok\":true,\"version\":\"floor\"}\n";
  const std::string reply =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
      "Cache-Control: no-store\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  for (;;) {
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    char request[4096];
    int got = 0;
    while (got < static_cast<int>(sizeof request) - 1) {
      const int n = recv(client, request + got, sizeof request - 1 - got, 0);
      if (n <= 0) break;
      got += n;
      request[got] = '\0';
      if (std::strstr(request, "\r\n\r\n")) break;
    }
    request[got] = '\0';
    send(client, reply.data(), static_cast<int>(reply.size()), 0);
    shutdown(client, SD_SEND);
    closesocket(client);
    if (std::strncmp(request, "POST /quit", 10) == 0) break;
  }
  closesocket(listener);
  WSACleanup();
  return 0;
}
