// The floor of a scale reading: the plainest client of the same port, as a till program might
// read it, timing each reading from opening the port to the reply's line end.
//   plain_scale_client COM7 w|enq COUNT   prints one line per reading: its milliseconds
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reads until a line feed or ETX arrives or a second has passed; whether one did.
bool readLine(HANDLE port, char until) {
  const ULONGLONG deadline = GetTickCount64() + 1000;
  char c = 0;
  DWORD n = 0;
  while (GetTickCount64() < deadline) {
    if (!ReadFile(port, &c, 1, &n, nullptr)) return false;
    if (n == 1 && (c == until || c == '\n' || c == 0x03)) return true;
  }
  return false;
}

double reading(const std::string& path, bool enq) {
  LARGE_INTEGER start, end, frequency;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return -1;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  GetCommState(port, &dcb);
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  SetCommState(port, &dcb);
  COMMTIMEOUTS timeouts{1, 0, 2, 0, 500};
  SetCommTimeouts(port, &timeouts);
  PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
  DWORD written = 0;
  bool ok = true;
  if (enq) {
    WriteFile(port, "\x05", 1, &written, nullptr);
    ok = readLine(port, 0x06);
    if (ok) WriteFile(port, "\x11", 1, &written, nullptr);
  } else {
    WriteFile(port, "W", 1, &written, nullptr);
  }
  ok = ok && readLine(port, '\n');
  QueryPerformanceCounter(&end);
  CloseHandle(port);
  if (!ok) return -1;
  return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "plain_scale_client COMn w|enq COUNT\n");
    return 2;
  }
  const std::string path = std::string("\\\\.\\") + argv[1];
  const bool enq = std::string(argv[2]) == "enq";
  const int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) std::printf("%.2f\n", reading(path, enq));
  return 0;
}
