/*
 * Keeps each named piece of update metadata as a file in one folder, leaving whole replacement and
 * removal to the shared file helpers.
 */
#include "agent/update/trusted_store.h"

#include <filesystem>
#include <system_error>

#include "common/files/platform.h"
#include "common/files/whole_file.h"

namespace dravok::update {

std::string FolderStore::path(std::string_view name) const {
  return folder_ + kPathSeparator + std::string(name);
}

Result<std::optional<std::string>> FolderStore::read(std::string_view name) {
  return readFileIfPresent(path(name));
}

Status FolderStore::write(std::string_view name, std::string_view bytes) {
  std::error_code ec;
  // A folder that already exists is no error here, so each write can simply ask for it.
  std::filesystem::create_directories(fsPath(folder_), ec);
  if (ec) return Error{"güncelleme klasörü oluşturulamadı: " + ec.message()};
  return replaceFileDurably(path(name), bytes);
}

Status FolderStore::remove(std::string_view name) {
  return removeFile(path(name));
}

}  // namespace dravok::update
