/*
 * Opens an AppendFile for a single piece; the local object owns the handle.
 */
#include "common/files/append_file.h"

namespace dravok {

Status appendToFile(const std::string& path, std::string_view bytes) {
  auto file = AppendFile::open(path);
  if (!file) return file.error();
  return file->append(bytes);
}

}  // namespace dravok
