#include "bridge-program/core/pos_kopru.h"

namespace kopru {

PosKopru::PosKopru(Environment env) : env_(std::move(env)) {
  lastUse = Now();
}

PosKopru::~PosKopru() {
  // The object lives in the library's code: it goes before the library is unloaded.
  ecr.reset();
  library_.reset();
}

void PosKopru::Log(std::string_view text) {
  env_.log(text);
}

pos::EcrLibrary& PosKopru::Library() {
  if (!library_) {
    if (!env_.loadLibrary) throw BridgeError{"Yazarkasa kitaplığı tanımlı değil."};
    auto loaded = env_.loadLibrary();
    if (!loaded) throw BridgeError{loaded.error().message};
    library_ = std::move(*loaded);
  }
  return *library_;
}

std::string PosKopru::ErrorExplain(int code) {
  return Library().GetErrorExplain(code);
}

std::string PosKopru::ModeExplain(int mode) {
  return Library().GetECRStatExplain(mode);
}

std::string PosKopru::TranStatusExplain(int status) {
  return Library().GetTranStatusExplain(status);
}

}  // namespace kopru
