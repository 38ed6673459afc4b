#pragma once
#include <exception>
#include <string>

namespace dravok::kopru {

// The message of an error that escaped a request: that of the error it wraps when it wraps one,
// else its own.
std::string errorText(std::exception_ptr error);

}  // namespace dravok::kopru
