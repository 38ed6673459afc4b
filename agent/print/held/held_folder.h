#pragma once
// Where held receipts live: a folder of their own in the application folder, one file each,
// every file replaced in one step, or a fake in the tests that fails where a disk would.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace dravok::print::held {

class HeldFolder {
 public:
  virtual ~HeldFolder() = default;
  // Every file's name and text; an error when the folder is there and cannot be read.
  virtual Result<std::vector<std::pair<std::string, std::string>>> readAll() = 0;
  // The file of this id holds the text in full, or keeps what it held.
  virtual Status write(const std::string& id, const std::string& text) = 0;
  virtual Status remove(const std::string& id) = 0;
};

// The folder at this UTF-8 path, made at the first write.
std::unique_ptr<HeldFolder> heldFolderAt(std::string path);

}  // namespace dravok::print::held
