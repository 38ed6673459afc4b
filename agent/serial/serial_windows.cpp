#include <windows.h>

#include <cstddef>

#include "agent/serial/serial_ports.h"
#include "common/system/proc_table.h"
#include "common/system/win_error.h"
#include "common/text/utf.h"

namespace dravok::serial {

namespace {

static_assert(sizeof(Dcb) == sizeof(DCB) && offsetof(Dcb, ByteSize) == offsetof(DCB, ByteSize) &&
              offsetof(Dcb, wReserved1) == offsetof(DCB, wReserved1));
static_assert(sizeof(CommTimeouts) == sizeof(COMMTIMEOUTS));

// Looked up once, at the first call; the initialisation of a function-local static is
// thread-safe, so concurrent first calls see one table.
struct CommApi {
  using GetState = BOOL(WINAPI*)(HANDLE, Dcb*);
  using SetState = BOOL(WINAPI*)(HANDLE, Dcb*);
  using SetTimeouts = BOOL(WINAPI*)(HANDLE, CommTimeouts*);
  using Purge = BOOL(WINAPI*)(HANDLE, DWORD);
  GetState getCommState = nullptr;
  SetState setCommState = nullptr;
  SetTimeouts setCommTimeouts = nullptr;
  Purge purgeComm = nullptr;

  static const CommApi& get() {
    static const CommApi api = [] {
      CommApi a;
      (void)resolveProcs(GetModuleHandleW(L"kernel32.dll"), {{"GetCommState", a.getCommState},
                                                             {"SetCommState", a.setCommState},
                                                             {"SetCommTimeouts", a.setCommTimeouts},
                                                             {"PurgeComm", a.purgeComm}});
      return a;
    }();
    return api;
  }
};

struct RegistryApi {
  using OpenKey = LSTATUS(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
  using EnumValue = LSTATUS(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE,
                                     LPDWORD);
  using CloseKey = LSTATUS(WINAPI*)(HKEY);
  OpenKey regOpenKeyEx = nullptr;
  EnumValue regEnumValue = nullptr;
  CloseKey regCloseKey = nullptr;

  static const RegistryApi& get() {
    static const RegistryApi api = [] {
      RegistryApi a;
      // Kept loaded for the life of the process.
      const HMODULE advapi32 =
          LoadLibraryExW(L"advapi32.dll", /*hFile=*/nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
      (void)resolveProcs(advapi32, {{"RegOpenKeyExW", a.regOpenKeyEx},
                                    {"RegEnumValueW", a.regEnumValue},
                                    {"RegCloseKey", a.regCloseKey}});
      return a;
    }();
    return api;
  }
};

HANDLE handleOf(SerialHandle h) {
  return reinterpret_cast<HANDLE>(h);
}

HKEY keyOf(RegistryKey k) {
  return reinterpret_cast<HKEY>(k);
}

class WindowsSerialPorts final : public SerialPorts {
 public:
  Result<SerialHandle> open(const std::string& path) override {
    // A name holding a zero character has no UTF-16 form: it goes to the system as no name.
    const bool convertible = path.find('\0') == std::string::npos;
    const std::wstring wide = convertible ? toWide(path) : std::wstring();
    const HANDLE h = CreateFileW(convertible ? wide.c_str() : nullptr,
                                 /*dwDesiredAccess=*/GENERIC_READ | GENERIC_WRITE,
                                 /*dwShareMode=*/0,
                                 /*lpSecurityAttributes=*/nullptr,
                                 /*dwCreationDisposition=*/OPEN_EXISTING,
                                 /*dwFlagsAndAttributes=*/0,
                                 /*hTemplateFile=*/nullptr);
    if (h == INVALID_HANDLE_VALUE) return winError(GetLastError());
    return reinterpret_cast<SerialHandle>(h);
  }

  Status getState(SerialHandle h, Dcb& state) override {
    const auto& api = CommApi::get();
    if (!api.getCommState) return winError(ERROR_PROC_NOT_FOUND);
    if (!api.getCommState(handleOf(h), &state)) return winError(GetLastError());
    return {};
  }

  Status setState(SerialHandle h, const Dcb& state) override {
    const auto& api = CommApi::get();
    if (!api.setCommState) return winError(ERROR_PROC_NOT_FOUND);
    Dcb copy = state;
    if (!api.setCommState(handleOf(h), &copy)) return winError(GetLastError());
    return {};
  }

  void setTimeouts(SerialHandle h, const CommTimeouts& timeouts) override {
    const auto& api = CommApi::get();
    CommTimeouts copy = timeouts;
    if (api.setCommTimeouts) api.setCommTimeouts(handleOf(h), &copy);
  }

  void purge(SerialHandle h, std::uint32_t flags) override {
    const auto& api = CommApi::get();
    if (api.purgeComm) api.purgeComm(handleOf(h), flags);
  }

  Result<std::size_t> read(SerialHandle h, char* buffer, std::size_t size) override {
    DWORD got = 0;
    if (!ReadFile(handleOf(h), buffer, static_cast<DWORD>(size), &got,
                  /*lpOverlapped=*/nullptr)) {
      return winError(GetLastError());
    }
    return static_cast<std::size_t>(got);
  }

  Result<std::size_t> write(SerialHandle h, std::string_view data) override {
    DWORD written = 0;
    if (!WriteFile(handleOf(h), data.data(), static_cast<DWORD>(data.size()), &written,
                   /*lpOverlapped=*/nullptr)) {
      return winError(GetLastError());
    }
    return static_cast<std::size_t>(written);
  }

  void close(SerialHandle h) override { CloseHandle(handleOf(h)); }

  std::optional<RegistryKey> openSerialMap() override {
    const auto& api = RegistryApi::get();
    if (!api.regOpenKeyEx) return std::nullopt;
    HKEY key = nullptr;
    if (api.regOpenKeyEx(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM",
                         /*ulOptions=*/0, KEY_READ, &key) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return reinterpret_cast<RegistryKey>(key);
  }

  long enumValue(RegistryKey key, std::uint32_t index, std::u16string& name,
                 SerialMapData& data) override {
    const auto& api = RegistryApi::get();
    if (!api.regEnumValue) return ERROR_PROC_NOT_FOUND;
    wchar_t nameBuffer[256] = {};
    DWORD nameLength = 256;  // characters
    wchar_t dataBuffer[kSerialMapDataUnits] = {};
    DWORD dataSize = sizeof dataBuffer;  // bytes
    DWORD type = 0;
    const LSTATUS status = api.regEnumValue(keyOf(key), index, nameBuffer, &nameLength,
                                            /*lpReserved=*/nullptr, &type,
                                            reinterpret_cast<BYTE*>(dataBuffer), &dataSize);
    if (status != ERROR_SUCCESS) return status;
    name.assign(reinterpret_cast<const char16_t*>(nameBuffer), nameLength);
    for (std::size_t i = 0; i < kSerialMapDataUnits; ++i) {
      data[i] = static_cast<char16_t>(dataBuffer[i]);
    }
    return ERROR_SUCCESS;
  }

  void closeKey(RegistryKey key) override {
    const auto& api = RegistryApi::get();
    if (api.regCloseKey) api.regCloseKey(keyOf(key));
  }
};

}  // namespace

SerialPorts& systemSerialPorts() {
  static WindowsSerialPorts ports;
  return ports;
}

}  // namespace dravok::serial
