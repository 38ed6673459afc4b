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

// Loaded only when asked for: an import of winspool.drv alone loads its libraries at start.
void loadSpooler() {
  HMODULE spooler = LoadLibraryW(L"winspool.drv");
  if (spooler == nullptr) return;
  const auto enumPrinters = reinterpret_cast<decltype(&EnumPrintersW)>(
      reinterpret_cast<void*>(GetProcAddress(spooler, "EnumPrintersW")));
  const auto getDefaultPrinter = reinterpret_cast<decltype(&GetDefaultPrinterW)>(
      reinterpret_cast<void*>(GetProcAddress(spooler, "GetDefaultPrinterW")));
  const auto openPrinter = reinterpret_cast<decltype(&OpenPrinterW)>(
      reinterpret_cast<void*>(GetProcAddress(spooler, "OpenPrinterW")));
  const auto getPrinter = reinterpret_cast<decltype(&GetPrinterW)>(
      reinterpret_cast<void*>(GetProcAddress(spooler, "GetPrinterW")));
  const auto closePrinter = reinterpret_cast<decltype(&ClosePrinter)>(
      reinterpret_cast<void*>(GetProcAddress(spooler, "ClosePrinter")));
  if (!enumPrinters || !getDefaultPrinter || !openPrinter || !getPrinter || !closePrinter) return;
  DWORD needed = 0, count = 0;
  enumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed,
               &count);
  std::vector<BYTE> list(needed);
  enumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, list.data(), needed,
               &needed, &count);
  wchar_t name[256];
  DWORD size = 256;
  if (!getDefaultPrinter(name, &size)) return;
  HANDLE printer = nullptr;
  if (!openPrinter(name, &printer, nullptr)) return;
  needed = 0;
  getPrinter(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  getPrinter(printer, 2, info.data(), needed, &needed);
  closePrinter(printer);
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
