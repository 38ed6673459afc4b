#include "bridge-program/session/error_text.h"

#include "bridge-program/session/cmd_exception.h"

namespace dravok::kopru {

std::string errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    try {
      std::rethrow_if_nested(e);
    } catch (...) {
      return errorText(std::current_exception());
    }
    return e.what();
  } catch (const BridgeError& e) {
    return e.message;
  } catch (const ecr::EcrException& e) {
    return e.message;
  } catch (const CmdException& e) {
    return e.message;
  } catch (...) {
    return "bilinmeyen hata";
  }
}

}  // namespace dravok::kopru
