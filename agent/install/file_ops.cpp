#include "agent/install/file_ops.h"

#include <filesystem>

#include "common/files/platform.h"
#include "common/files/whole_file.h"

namespace dravok::install {

Status copyFile(const std::string& source, const std::string& destination) {
  std::error_code ec;
  std::filesystem::create_directories(fsPath(destination).parent_path(), ec);
  if (ec) return Error{ec.message()};
  const auto bytes = readWholeFile(source);
  if (!bytes) return bytes.error();
  if (const auto failed = replaceFile(destination, *bytes)) return failed->error;
  return {};
}

}  // namespace dravok::install
