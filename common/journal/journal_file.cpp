#include "common/journal/journal_file.h"

#include "common/files/append_file.h"
#include "common/files/whole_file.h"

namespace dravok::journal {

namespace {

class DiskJournalFile final : public JournalFile {
 public:
  explicit DiskJournalFile(std::string path) : path_(std::move(path)) {}

  Result<std::optional<std::string>> read() override { return readFileIfPresent(path_); }

  std::optional<AppendFailure> append(std::string_view bytes) override {
    auto file = AppendFile::open(path_);
    if (!file) return AppendFailure{file.error(), /*perhapsWritten=*/false};
    if (Status s = file->append(bytes); !s) return AppendFailure{s.error(), true};
    if (Status s = file->flushToDisk(); !s) return AppendFailure{s.error(), true};
    return std::nullopt;
  }

  Status replace(std::string_view bytes) override { return replaceFileDurably(path_, bytes); }

  Result<std::uint64_t> freeSpace() override { return freeDiskSpace(path_); }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<JournalFile> journalFileAt(std::string path) {
  return std::make_unique<DiskJournalFile>(std::move(path));
}

}  // namespace dravok::journal
