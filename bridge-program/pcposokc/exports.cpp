// The exported C functions: each catches everything, since nothing may unwind into the caller.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "bridge-program/pcposokc/ecr_errors.h"
#include "bridge-program/pcposokc/ecr_link.h"
#include "bridge-program/pcposokc/explain.h"
#include "bridge-program/pcposokc/pcposokc_api.h"

struct PcposEcr {
  explicit PcposEcr(int instance) : link(instance) {}
  std::mutex mutex;
  dravok::pcposokc::EcrLink link;
};

namespace {

namespace wire = dravok::ecr::wire;
namespace pcposokc = dravok::pcposokc;

std::atomic<int> gInstances{0};

// A copy the caller releases with PCPOS_Free; NUL-terminated as well, for readers that want it.
PcposOwnedText copyText(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p == nullptr) return {nullptr, 0};
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return {p, s.size()};
}

std::string text(PcposText t) {
  return t.data == nullptr ? std::string() : std::string(t.data, t.size);
}

void setOut(PcposOwnedText* out, const std::string& s) {
  if (out != nullptr) *out = copyText(s);
}

void clearOut(PcposOwnedText* out) {
  if (out != nullptr) *out = {nullptr, 0};
}

// The exception being handled, as the failure text the caller gets.
void setFailure(PcposOwnedText* failure) {
  try {
    throw;
  } catch (const std::exception& e) {
    setOut(failure, std::string("PCPOSOKC: ") + e.what());
  } catch (...) {
    setOut(failure, "PCPOSOKC: beklenmeyen hata");
  }
}

}  // namespace

extern "C" {

PCPOS_API int PCPOS_AbiVersion(void) {
  return PCPOS_ABI_VERSION;
}

PCPOS_API PcposEcr* PCPOS_Create(void) {
  try {
    return new PcposEcr(++gInstances);
  } catch (...) {
    return nullptr;
  }
}

PCPOS_API void PCPOS_Destroy(PcposEcr* ecr) {
  try {
    if (ecr != nullptr) {
      {
        std::lock_guard lock(ecr->mutex);
        ecr->link.close();
      }
      delete ecr;
    }
  } catch (...) {
  }
}

PCPOS_API void PCPOS_SetLogStat(PcposEcr* ecr, int on, PcposText folder) {
  if (ecr == nullptr) return;
  try {
    std::lock_guard lock(ecr->mutex);
    ecr->link.setLog(on != 0, text(folder));
  } catch (...) {
  }
}

PCPOS_API void PCPOS_SetDeviceInfo(PcposEcr* ecr, PcposText vendor, PcposText model,
                                   PcposText version) {
  if (ecr == nullptr) return;
  try {
    std::lock_guard lock(ecr->mutex);
    ecr->link.setDeviceInfo(text(vendor), text(model), text(version));
  } catch (...) {
  }
}

PCPOS_API int PCPOS_CommOpen(PcposEcr* ecr, int commType, int selectedMedia, PcposText serialPort,
                             PcposText serverAddr, int serverPort) {
  (void)selectedMedia;  // the communication type already says which medium
  if (ecr == nullptr) return pcposokc::ECR_ERR_NOT_OPEN;
  try {
    std::lock_guard lock(ecr->mutex);
    return ecr->link.open(commType, text(serialPort), text(serverAddr), serverPort);
  } catch (...) {
    return pcposokc::ECR_ERR_OPEN;
  }
}

PCPOS_API int PCPOS_SendCmd(PcposEcr* ecr, int tag, PcposText request, PcposOwnedText* response,
                            PcposOwnedText* failure) {
  clearOut(response);
  clearOut(failure);
  try {
    if (ecr == nullptr) {
      setOut(failure, "PCPOSOKC: geçersiz nesne");
      return pcposokc::ECR_ERR_NOT_OPEN;
    }
    auto fields = wire::decodeRecordText(text(request));
    if (!fields) {
      setOut(failure, "PCPOSOKC: istek kaydı okunamadı");
      return pcposokc::ECR_ERR_PARAM;
    }
    wire::RecordFields out;
    int r = 0;
    {
      std::lock_guard lock(ecr->mutex);
      r = ecr->link.send(wire::Tags{tag}, *fields, out);
    }
    setOut(response, wire::encodeRecordText(out));
    return r;
  } catch (...) {
    setFailure(failure);
  }
  return pcposokc::ECR_ERR_LINK;
}

PCPOS_API int PCPOS_CommClose(PcposEcr* ecr, PcposOwnedText* failure) {
  clearOut(failure);
  if (ecr == nullptr) return 0;
  try {
    std::lock_guard lock(ecr->mutex);
    ecr->link.close();
    return 0;
  } catch (...) {
    setFailure(failure);
  }
  return 1;
}

PCPOS_API PcposOwnedText PCPOS_GetErrorExplain(int code) {
  try {
    return copyText(pcposokc::errorExplain(code));
  } catch (...) {
    return {nullptr, 0};
  }
}

PCPOS_API PcposOwnedText PCPOS_GetECRStatExplain(int mode) {
  try {
    return copyText(pcposokc::ecrStatExplain(mode));
  } catch (...) {
    return {nullptr, 0};
  }
}

PCPOS_API PcposOwnedText PCPOS_GetTranStatusExplain(int status) {
  try {
    return copyText(pcposokc::tranStatusExplain(status));
  } catch (...) {
    return {nullptr, 0};
  }
}

PCPOS_API void PCPOS_Free(char* text) {
  std::free(text);
}

}  // extern "C"
