/*
 * Builds a zip by giving minizip a set of I/O callbacks that work on a growing string instead of a
 * file. Each entry is opened, written and closed in turn, and closing the archive writes the
 * central directory, so the bytes form a readable zip only after that last step.
 */
#include "agent/core/support/zip_archive.h"

#include <zip.h>

#include <cstring>

namespace dravok::core::support {

namespace {

// The archive's bytes and where minizip writes next: its I/O goes here, not to a file.
struct MemoryFile {
  std::string bytes;
  std::size_t at = 0;
};

// The opaque pointer is the MemoryFile set in io; returned here, it comes back to the other
// callbacks as their stream.
voidpf ZCALLBACK openMemory(voidpf opaque, const void*, int) {
  return opaque;
}
uLong ZCALLBACK readMemory(voidpf, voidpf, void*, uLong) {
  return 0;  // a new archive is never read back
}
uLong ZCALLBACK writeMemory(voidpf, voidpf stream, const void* buf, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  // Grows only past the end, because minizip seeks back to fill in an entry's sizes and checksum.
  // With 100 bytes held, 12 written at 14 replace what was there and the length stays 100.
  if (file->at + size > file->bytes.size()) file->bytes.resize(file->at + size);
  std::memcpy(file->bytes.data() + file->at, buf, size);
  file->at += size;
  return size;
}
ZPOS64_T ZCALLBACK tellMemory(voidpf, voidpf stream) {
  return static_cast<MemoryFile*>(stream)->at;
}
long ZCALLBACK seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  std::size_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = file->at;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = file->bytes.size();
  const ZPOS64_T to = base + offset;
  // The end itself is a valid place to write; beyond it would leave a gap, so that is refused.
  if (to > file->bytes.size()) return -1;
  file->at = static_cast<std::size_t>(to);
  return 0;
}
int ZCALLBACK closeMemory(voidpf, voidpf) {
  return 0;
}
int ZCALLBACK errorMemory(voidpf, voidpf) {
  return 0;
}

}  // namespace

Result<std::string> zipArchive(const std::vector<ZipEntry>& entries) {
  MemoryFile file;
  zlib_filefunc64_def io{openMemory, readMemory,  writeMemory, tellMemory,
                         seekMemory, closeMemory, errorMemory, &file};
  zipFile zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &io);
  if (zip == nullptr) return Error{"zip açılamadı"};
  for (const ZipEntry& e : entries) {
    zip_fileinfo info{};
    // minizip counts months from 0, ZipEntry from 1.
    info.tmz_date = {static_cast<uInt>(e.second),    static_cast<uInt>(e.minute),
                     static_cast<uInt>(e.hour),      static_cast<uInt>(e.day),
                     static_cast<uInt>(e.month - 1), static_cast<uInt>(e.year)};
    int ok = zipOpenNewFileInZip64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
    // An entry without data is still opened and closed, so it appears in the archive as an empty
    // file.
    if (ok == ZIP_OK && !e.data.empty()) {
      ok = zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size()));
    }
    if (ok == ZIP_OK) ok = zipCloseFileInZip(zip);
    // ok holds the first failure, as each later step runs only after ZIP_OK. The handle is closed
    // before returning, while the MemoryFile it writes to still exists.
    if (ok != ZIP_OK) {
      (void)zipClose(zip, nullptr);
      return Error{"zip'e yazılamadı: " + e.name};
    }
  }
  if (zipClose(zip, nullptr) != ZIP_OK) return Error{"zip kapatılamadı"};
  return std::move(file.bytes);
}

}  // namespace dravok::core::support
