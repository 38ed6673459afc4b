// The Windows handle owners and library function tables on real handles and libraries.
#include <windows.h>
// The shell headers build on windows.h.
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "common/scope_exit.h"
#include "common/system/proc_table.h"
#include "common/system/windows_handles.h"
#include "common/text/utf.h"

namespace dravok {
namespace {

bool isOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

TEST(WindowsHandles, FileAndKernelObjectAreClosedWithTheirOwner) {
  const auto path = std::filesystem::temp_directory_path() / "dravok-handle-test.tmp";
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  {
    UniqueFileHandle f(CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    ASSERT_TRUE(f.valid());
    file = f.get();
    UniqueKernelObject e(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(e.valid());
    event = e.get();
    UniqueFileHandle moved(std::move(f));
    EXPECT_TRUE(isOpen(file));
    EXPECT_TRUE(isOpen(event));
  }
  EXPECT_FALSE(isOpen(file));
  EXPECT_FALSE(isOpen(event));
  EXPECT_FALSE(std::filesystem::exists(path)) << "closing deleted the file";
  EXPECT_FALSE(UniqueFileHandle(INVALID_HANDLE_VALUE).valid());
}

TEST(WindowsHandles, RegistryKeyIsClosedWithItsOwner) {
  HKEY raw = nullptr;
  {
    UniqueRegistryKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.receive()),
              ERROR_SUCCESS);
    raw = key.get();
    DWORD subkeys = 0;
    EXPECT_EQ(RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
  }
  DWORD subkeys = 0;
  EXPECT_NE(RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
}

TEST(WindowsHandles, ComPointerDropsTheOneReferenceItHolds) {
  std::thread([] {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const ScopeExit uninitialise([] { CoUninitialize(); });
    IShellLinkW* raw = nullptr;
    {
      ComPtr<IShellLinkW> link;
      ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IShellLinkW, receiveObject(link))));
      raw = link.get();
      raw->AddRef();  // the test's own reference keeps the object alive
      const ComPtr<IShellLinkW> moved(std::move(link));
      EXPECT_FALSE(link.valid());
    }
    EXPECT_EQ(raw->Release(), 0u) << "the owner's reference was dropped exactly once";
  }).join();
}

TEST(ProcTable, ResolvesFromALoadedLibrary) {
  const UniqueLibrary kernel32(LoadLibraryW(L"kernel32.dll"));
  ASSERT_TRUE(kernel32.valid());
  decltype(&::GetTickCount64) ticks = nullptr;
  decltype(&::GetTickCount64) missing = &::GetTickCount64;
  EXPECT_STREQ(
      resolveProcs(kernel32.get(), {{"GetTickCount64", ticks}, {"NoSuchFunction", missing}}),
      "NoSuchFunction");
  ASSERT_NE(ticks, nullptr);
  EXPECT_GT(ticks(), 0u);
  EXPECT_EQ(missing, nullptr) << "a missing function leaves its slot null";
  EXPECT_EQ(procAddress(nullptr, "GetTickCount64"), nullptr);
}

}  // namespace
}  // namespace dravok
