/*
 * Keeps each held receipt as one file named by its id, and hands names and texts back without
 * looking into them. Callers get it from heldFolderAt and see only the interface. Failures of the
 * file system come back as errors instead of exceptions where a call offers an error code.
 */
#include "agent/print/held/held_folder.h"

#include <filesystem>
#include <system_error>

#include "common/files/app_dir.h"
#include "common/files/platform.h"
#include "common/files/whole_file.h"

namespace dravok::print::held {

namespace {

constexpr std::string_view kSuffix = ".json";

class DiskHeldFolder final : public HeldFolder {
 public:
  explicit DiskHeldFolder(std::string path) : path_(std::move(path)) {}

  Result<std::vector<std::pair<std::string, std::string>>> readAll() override {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    const auto folder = fsPath(path_);
    // The folder is made at the first write, so its absence is an empty result and no error.
    if (!std::filesystem::exists(folder, ec)) return files;
    // A failed step sets ec and ends the loop; the check after it keeps a listing cut short from
    // passing as complete.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string name = utf8Path(it->path().filename());
      if (!name.ends_with(kSuffix)) continue;  // a temporary file of a write cut short
      auto text = readWholeFile(joinPath(path_, name));
      if (!text) return text.error();
      // "a-1.json" is handed out as "a-1", the id that fileOf turns back into the same file name.
      files.emplace_back(name.substr(0, name.size() - kSuffix.size()), std::move(*text));
    }
    if (ec) return Error{ec.message()};
    return files;
  }

  Status write(const std::string& id, const std::string& text) override {
    std::error_code ec;
    std::filesystem::create_directories(fsPath(path_), ec);
    if (ec) return Error{ec.message()};
    return replaceFileDurably(fileOf(id), text);
  }

  Status remove(const std::string& id) override { return removeFile(fileOf(id)); }

 private:
  std::string fileOf(const std::string& id) const {
    return joinPath(path_, id + std::string(kSuffix));
  }
  std::string path_;
};

}  // namespace

std::unique_ptr<HeldFolder> heldFolderAt(std::string path) {
  return std::make_unique<DiskHeldFolder>(std::move(path));
}

}  // namespace dravok::print::held
