#pragma once
// Stand-ins for the switch's seams: files in memory that keep to Windows' rules for a running
// program's file (renamed, never replaced nor removed while it runs), started copies that end
// when the test says, and a hand-over that records what it was asked.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "agent/update/switch_files.h"
#include "agent/update/switcher.h"
#include "tests/unit/common/fake_failures.h"

namespace dravok::update {

class FakeSwitchFiles : public SwitchFiles {
 public:
  Result<std::string> read(const std::string& path) override {
    if (auto failed = failures.record("read")) return *failed;
    const auto found = files.find(path);
    if (found == files.end()) return Error{"yok: " + path};
    return found->second;
  }
  Status writeDurably(const std::string& path, const std::string& bytes) override {
    if (auto failed = failures.record("write")) return *failed;
    if (running.count(path)) return Error{"kullanımda: " + path};
    files[path] = bytes;
    ops.push_back("write " + path);
    return {};
  }
  Status renameOver(const std::string& from, const std::string& to) override {
    if (auto failed = failures.record("rename")) return *failed;
    if (running.count(to)) return Error{"kullanımda: " + to};
    const auto found = files.find(from);
    if (found == files.end()) return Error{"yok: " + from};
    files[to] = found->second;
    files.erase(from);
    // A running program's file may be renamed: it runs on under its new name.
    if (running.erase(from)) running.insert(to);
    ops.push_back("rename " + from + " " + to);
    return {};
  }
  Status remove(const std::string& path) override {
    if (auto failed = failures.record("remove")) return *failed;
    if (running.count(path)) return Error{"kullanımda: " + path};
    if (files.erase(path)) ops.push_back("remove " + path);
    return {};
  }
  bool exists(const std::string& path) override { return files.count(path) > 0; }

  std::map<std::string, std::string> files;
  std::set<std::string> running;  // files of running programs
  std::vector<std::string> ops;   // what changed, in order
  dravok::testing::FakeFailures failures;
};

// A started copy that has ended when `ended` says so; killing it ends it and frees its file.
class FakeCopy : public StartedCopy {
 public:
  FakeCopy(FakeSwitchFiles& files, std::string path, std::shared_ptr<bool> ended,
           std::shared_ptr<bool> killed)
      : files_(files),
        path_(std::move(path)),
        ended_(std::move(ended)),
        killed_(std::move(killed)) {}
  bool ended() override {
    if (*ended_) files_.running.erase(path_);
    return *ended_;
  }
  void kill() override {
    *killed_ = true;
    *ended_ = true;
    files_.running.erase(path_);
  }

 private:
  FakeSwitchFiles& files_;
  std::string path_;
  std::shared_ptr<bool> ended_, killed_;
};

class FakeStarter : public CopyStarter {
 public:
  explicit FakeStarter(FakeSwitchFiles& files) : files_(files) {}
  Result<std::unique_ptr<StartedCopy>> start(const std::string& program,
                                             const std::vector<std::string>& args) override {
    started.push_back({program, args});
    if (auto failed = failures.record("start")) return *failed;
    files_.running.insert(program);
    return std::unique_ptr<StartedCopy>(std::make_unique<FakeCopy>(files_, program, ended, killed));
  }

  struct Start {
    std::string program;
    std::vector<std::string> args;
  };
  std::vector<Start> started;
  std::shared_ptr<bool> ended = std::make_shared<bool>(false);
  std::shared_ptr<bool> killed = std::make_shared<bool>(false);
  dravok::testing::FakeFailures failures;

 private:
  FakeSwitchFiles& files_;
};

class FakeHandover : public Handover {
 public:
  std::optional<std::string> holdRequests() override {
    calls.push_back("hold");
    return busy;
  }
  void releaseRequests() override { calls.push_back("release"); }
  void stopServing() override { calls.push_back("stopServing"); }
  void serveAgain() override { calls.push_back("serveAgain"); }
  void letDevicesGo() override { calls.push_back("letDevicesGo"); }
  void takeDevicesBack() override { calls.push_back("takeDevicesBack"); }
  void endProcess() override { calls.push_back("endProcess"); }

  std::optional<std::string> busy;
  std::vector<std::string> calls;
};

}  // namespace dravok::update
