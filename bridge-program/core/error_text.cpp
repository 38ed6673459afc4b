#include "bridge-program/core/error_text.h"

#include "bridge-program/core/cmd_exception.h"
#include "bridge-program/core/pos_kopru.h"

namespace kopru {

std::string ErrorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    try {
      std::rethrow_if_nested(e);
    } catch (...) {
      return ErrorText(std::current_exception());
    }
    return e.what();
  } catch (const BridgeError& e) {
    return e.message;
  } catch (const pos::EcrException& e) {
    return e.message;
  } catch (const CmdException& e) {
    return e.message;
  } catch (...) {
    return "bilinmeyen hata";
  }
}

}  // namespace kopru
