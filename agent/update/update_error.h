#pragma once
// Why an update check or a release download failed: the kind tells which attack or fault was
// refused (the log and the tests need it, not only the words), the message says it in Turkish.

#include <optional>
#include <string>

#include "common/result.h"

namespace dravok::update {

struct UpdateError {
  enum class Kind {
    malformed,    // not metadata of the role it was fetched as, or a release without its fields
    signature,    // too few valid signatures by the keys the role is given (its threshold)
    rollback,     // a version lower than one already trusted
    expired,      // metadata past its expiry: a frozen feed
    mismatch,     // a file that is not what the metadata above it says: version, length, hashes
    tooLong,      // a download longer than its limit, stopped there
    timedOut,     // the feed did not answer in time
    unreachable,  // the feed could not be reached, or answered with an error
    notFound,     // the feed has no such file
    storage,      // the state folder could not be read or written
    noRelease,    // the feed's targets hold no release
  };
  Kind kind = Kind::malformed;
  std::string message;
};

template <class T>
using UpdateResult = Result<T, UpdateError>;
// An error, or none.
using UpdateStatus = std::optional<UpdateError>;

}  // namespace dravok::update
