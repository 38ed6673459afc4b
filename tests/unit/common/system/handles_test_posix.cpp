// The POSIX handle owners and library function tables on real descriptors and libraries.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "common/system/posix_handles.h"
#include "common/system/proc_table.h"

namespace dravok {
namespace {

bool isOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

TEST(PosixHandles, DescriptorIsClosedWithItsOwner) {
  int raw = -1;
  {
    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    raw = fd.get();
    UniqueFd moved(std::move(fd));
    EXPECT_TRUE(isOpen(raw));
  }
  EXPECT_FALSE(isOpen(raw));
  EXPECT_FALSE(UniqueFd(-1).valid());
}

TEST(ProcTable, ResolvesFromALoadedLibrary) {
  const UniqueLibrary libc(dlopen("libc.so.6", RTLD_NOW | RTLD_LOCAL));
  ASSERT_TRUE(libc.valid());
  decltype(&std::strlen) length = nullptr;
  decltype(&std::strlen) missing = &std::strlen;
  EXPECT_STREQ(resolveProcs(libc.get(), {{"strlen", length}, {"no_such_function", missing}}),
               "no_such_function");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("kasa"), 4u);
  EXPECT_EQ(missing, nullptr) << "a missing function leaves its slot null";
  EXPECT_EQ(resolveProcs(libc.get(), {{"strlen", length}}), nullptr);
  EXPECT_EQ(procAddress(nullptr, "strlen"), nullptr);
}

}  // namespace
}  // namespace dravok
