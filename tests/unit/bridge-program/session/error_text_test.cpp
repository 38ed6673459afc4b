#include "bridge-program/session/error_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge-program/session/cmd_exception.h"

namespace dravok::kopru {
namespace {

template <class E>
std::string textOf(E e) {
  return errorText(std::make_exception_ptr(std::move(e)));
}

TEST(ErrorText, InnerErrorWinsOverItsWrapper) {
  try {
    try {
      throw std::runtime_error("iç hata");
    } catch (...) {
      std::throw_with_nested(std::runtime_error("dış hata"));
    }
  } catch (...) {
    EXPECT_EQ("iç hata", errorText(std::current_exception()));
  }
  EXPECT_EQ("tek", textOf(std::runtime_error("tek")));
  EXPECT_EQ("kitaplık", textOf(ecr::EcrException{"kitaplık"}));
  EXPECT_EQ("köprü", textOf(BridgeError{"köprü"}));
  EXPECT_EQ("komut", textOf(CmdException{"komut", 3, {}}));
}

}  // namespace
}  // namespace dravok::kopru
