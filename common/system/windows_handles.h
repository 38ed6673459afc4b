#pragma once
// Owners of Windows handles; only for *_windows.cpp files.

#include <windows.h>

#include "common/system/unique_handle.h"

namespace dravok {

// Files, devices and pipes from CreateFileW: INVALID_HANDLE_VALUE owns nothing.
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(Handle h) noexcept { CloseHandle(h); }
};
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;

// Processes, threads and other kernel objects: null owns nothing.
struct KernelObjectTraits {
  using Handle = HANDLE;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle h) noexcept { CloseHandle(h); }
};
using UniqueKernelObject = UniqueHandle<KernelObjectTraits>;

struct RegistryKeyTraits {
  using Handle = HKEY;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle key) noexcept { RegCloseKey(key); }
};
using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;

// A library from LoadLibraryW or LoadLibraryExW.
struct LibraryTraits {
  using Handle = HMODULE;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle library) noexcept { FreeLibrary(library); }
};
using UniqueLibrary = UniqueHandle<LibraryTraits>;

// A COM interface pointer that holds one reference: Release drops it. Objects come back
// through receiveObject (CoCreateInstance, QueryInterface).
template <class Interface>
struct ComReleaseTraits {
  using Handle = Interface*;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle object) noexcept { object->Release(); }
};
template <class Interface>
using ComPtr = UniqueHandle<ComReleaseTraits<Interface>>;

// The void** through which COM hands back an interface pointer into ptr.
template <class Interface>
void** receiveObject(ComPtr<Interface>& ptr) noexcept {
  return reinterpret_cast<void**>(ptr.receive());
}

}  // namespace dravok
