#pragma once
// Owners of POSIX handles; only for *_posix.cpp files.

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include "common/system/unique_handle.h"

namespace dravok {

struct FileDescriptorTraits {
  using Handle = int;
  static Handle invalid() noexcept { return -1; }
  static void close(Handle fd) noexcept { ::close(fd); }
};
using UniqueFd = UniqueHandle<FileDescriptorTraits>;

struct DirectoryTraits {
  using Handle = DIR*;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle dir) noexcept { closedir(dir); }
};
using UniqueDirectory = UniqueHandle<DirectoryTraits>;

// A library from dlopen.
struct LibraryTraits {
  using Handle = void*;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle library) noexcept { dlclose(library); }
};
using UniqueLibrary = UniqueHandle<LibraryTraits>;

}  // namespace dravok
