#pragma once
// The update client's state folder: the last trusted metadata of each role, by file name
// ("root.json", "timestamp.json", "snapshot.json", "targets.json").

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace dravok::update {

class TrustedStore {
 public:
  virtual ~TrustedStore() = default;
  // The file's bytes; std::nullopt when there is no such file.
  virtual Result<std::optional<std::string>> read(std::string_view name) = 0;
  // Replaces the file whole: after a failure, even a power cut, it holds its old bytes or all of
  // the new ones.
  virtual Status write(std::string_view name, std::string_view bytes) = 0;
  // Success when the file is gone or was never there.
  virtual Status remove(std::string_view name) = 0;
};

// The files of one folder on disk, which the first write creates.
class FolderStore : public TrustedStore {
 public:
  explicit FolderStore(std::string folder) : folder_(std::move(folder)) {}

  Result<std::optional<std::string>> read(std::string_view name) override;
  Status write(std::string_view name, std::string_view bytes) override;
  Status remove(std::string_view name) override;

 private:
  std::string path(std::string_view name) const;

  std::string folder_;
};

}  // namespace dravok::update
