#pragma once
// Whole files: read at once, replaced without ever leaving a partial one, removed when present.
// Errors carry the system's text (and the Windows error code there).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace dravok {

// The whole content of a file.
Result<std::string> readWholeFile(const std::string& path);
// The same, with std::nullopt for a file that does not exist, so that a file which is there but
// cannot be read (held by another program without sharing, say) is told from a missing one.
Result<std::optional<std::string>> readFileIfPresent(const std::string& path);

// The last bytes of a file, at most maxBytes of them; whole says they are all of it.
struct FileTail {
  std::string bytes;
  bool whole = false;
};
Result<FileTail> readFileTail(const std::string& path, std::size_t maxBytes);

// Bytes free for this user on the disk that holds the folder of path.
Result<std::uint64_t> freeDiskSpace(const std::string& path);

// Which step of replaceFile failed, with the system's error.
struct ReplaceFailure {
  enum class Step {
    write,  // the temporary file could not be written: the old file is untouched
    place,  // it could not be renamed over the old one: the new bytes wait under ".yeni"
  };
  Step step;
  Error error;
};

// Writes bytes to path + ".yeni" (created or truncated; runnable where files carry permission
// bits: 0755), deletes path (a failure there is not one yet) and renames the temporary file over
// it. So path holds the old bytes or all of the new ones, and is absent only after a failed
// rename; a temporary file left by a failed attempt is truncated by the next one.
std::optional<ReplaceFailure> replaceFile(const std::string& path, std::string_view bytes);

// Writes bytes to path + ".yeni", flushes them to the disk and renames the temporary file over
// path in one step, never deleting path first: path holds the old bytes or all of the new ones,
// even across a power cut. Fails while another process holds path open without sharing its
// deletion (Windows); path is untouched then. A failure leaves no temporary file behind, so that
// a full disk is not made fuller by the attempt.
Status replaceFileDurably(const std::string& path, std::string_view bytes);

// Success when the file is deleted or does not exist.
Status removeFile(const std::string& path);

}  // namespace dravok
