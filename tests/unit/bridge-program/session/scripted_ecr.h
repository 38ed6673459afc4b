#pragma once
// A scripted stand-in for the vendor library: each test lists the exchanges it expects (tag and
// the request's non-empty text fields) with the answers to give, and reads back every other call
// the bridge made (create, log folder, device info, open, close).

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge-program/seam/ecr_interface.h"
#include "bridge-program/session/register_session.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::kopru::testing {

using Fields = std::map<std::string, std::string>;

struct Exchange {
  Exchange(ecr::Tags tag, Fields fields = {}, int result = 0, ecr::Members response = {},
           bool libraryFails = false, std::chrono::milliseconds takes = {})
      : tag(tag),
        fields(std::move(fields)),
        result(result),
        response(std::move(response)),
        libraryFails(libraryFails),
        takes(takes) {}

  ecr::Tags tag;
  Fields fields;  // every non-empty text field the request must carry (textFields), and no other
  int result = 0;
  ecr::Members response;
  bool libraryFails = false;  // the library fails: LibraryFailure "bağlantı koptu"
  std::chrono::milliseconds takes{0};
};

struct Script {
  std::deque<Exchange> exchanges;
  std::deque<int> openResults;  // results of the next COMM_Open calls; 0 once used up
  std::vector<std::string> calls;
  std::vector<ecr::Members> requests;  // every exchange's request record, in order
  std::set<int> unexplained;           // codes the library has no text for
  bool closeFails = false;             // COMM_Close fails ("kapanmadı") after recording "close"
  dravok::testing::FakeClock* clock = nullptr;

  void expect(Exchange e) { exchanges.push_back(std::move(e)); }
  // Calls other than exchanges ("send ..." lines are left out).
  std::vector<std::string> setup() const;
};

class ScriptedLibrary : public ecr::EcrLibrary {
 public:
  explicit ScriptedLibrary(Script& script) : script_(script) {}
  ecr::LibraryResult<std::unique_ptr<ecr::EcrInterface>> create() override;
  std::string GetErrorExplain(int code) override;
  std::string GetECRStatExplain(int mode) override { return "mod " + std::to_string(mode); }
  std::string GetTranStatusExplain(int s) override { return "fiş durumu " + std::to_string(s); }

 private:
  Script& script_;
};

// The non-empty text fields of a record by name, and those of its batch items by itemKey.
Fields textFields(const ecr::Members& m);
// "BatchTranItems.<index>.<field>"
std::string itemKey(std::size_t index, std::string_view field);

// A record answered with this tag and these text fields by name: every response the tests
// script is made here.
ecr::Members members(ecr::Tags tag, const Fields& fields);
// A status response: the given register mode and transaction status.
ecr::Members status(std::string mode = "2", std::string tran = "1");
// A response with only an internal error number.
ecr::Members internal(std::string number);

}  // namespace dravok::kopru::testing
