// The floor of a receipt to a network printer: the plainest Winsock client that connects, asks
// the printer how it is (DLE EOT 1, 2 and 4), sends the receipt's bytes, asks again and closes,
// timing each receipt from before the connection to after its close.
//   plain_printer_client HOST PORT FILE COUNT [at_once]
// prints one line per receipt: its milliseconds (-1 for one that failed). The questions go one
// after each answer, as the agent asks them; with "at_once" the three go in one write.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool sendAll(SOCKET s, const char* data, int size) {
  while (size > 0) {
    const int n = send(s, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

bool receive(SOCKET s, int count) {
  char answers[16];
  while (count > 0) {
    const int n = recv(s, answers, count < 16 ? count : 16, 0);
    if (n <= 0) return false;
    count -= n;
  }
  return true;
}

bool ask(SOCKET s, bool atOnce) {
  const char questions[] = "\x10\x04\x01\x10\x04\x02\x10\x04\x04";
  if (atOnce) return sendAll(s, questions, 9) && receive(s, 3);
  for (int i = 0; i < 3; ++i) {
    if (!sendAll(s, questions + 3 * i, 3) || !receive(s, 1)) return false;
  }
  return true;
}

double receipt(const sockaddr_in& printer, const std::string& bytes, bool atOnce) {
  LARGE_INTEGER start, end, frequency;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return -1;
  BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  bool ok = connect(s, reinterpret_cast<const sockaddr*>(&printer), sizeof printer) == 0 &&
            ask(s, atOnce) && sendAll(s, bytes.data(), static_cast<int>(bytes.size())) &&
            ask(s, atOnce);
  shutdown(s, SD_SEND);
  closesocket(s);
  QueryPerformanceCounter(&end);
  if (!ok) return -1;
  return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "plain_printer_client HOST PORT FILE COUNT [at_once]\n");
    return 2;
  }
  std::ifstream file(argv[3], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const bool atOnce = argc > 5 && std::strcmp(argv[5], "at_once") == 0;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
  sockaddr_in printer{};
  printer.sin_family = AF_INET;
  printer.sin_port = htons(static_cast<u_short>(std::atoi(argv[2])));
  if (inet_pton(AF_INET, argv[1], &printer.sin_addr) != 1) return 2;
  const int count = std::atoi(argv[4]);
  for (int i = 0; i < count; ++i) std::printf("%.3f\n", receipt(printer, bytes, atOnce));
  WSACleanup();
  return 0;
}
