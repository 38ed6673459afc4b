#include "bridge-program/core/error_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge-program/core/pos_kopru.h"

namespace kopru {
namespace {

template <class E>
std::string TextOf(E e) {
  return ErrorText(std::make_exception_ptr(std::move(e)));
}

TEST(ErrorText, InnerErrorWinsOverItsWrapper) {
  try {
    try {
      throw std::runtime_error("iç hata");
    } catch (...) {
      std::throw_with_nested(std::runtime_error("dış hata"));
    }
  } catch (...) {
    EXPECT_EQ("iç hata", ErrorText(std::current_exception()));
  }
  EXPECT_EQ("tek", TextOf(std::runtime_error("tek")));
  EXPECT_EQ("kitaplık", TextOf(pos::EcrException{"kitaplık"}));
  EXPECT_EQ("köprü", TextOf(BridgeError{"köprü"}));
  EXPECT_EQ("komut", TextOf(CmdException{"komut", 3, {}}));
}

}  // namespace
}  // namespace kopru
