// "raw": one library exchange with fields by name, answered with the library's own result.
#include <gtest/gtest.h>

#include "bridge-program/service/serve.h"
#include "tests/unit/bridge-program/session/bridge_fixture.h"

namespace dravok::kopru::testing {
namespace {

class RawExchange : public BridgeTest {
 protected:
  void SetUp() override { connect(R"({"com":"COM1"})"); }
  bj::object rawRequest(const std::string& rest) {
    return ask(req(R"({"com":"COM1","action":"raw",)" + rest + "}"));
  }
};

TEST_F(RawExchange, PingWithoutFieldsListsTheResponse) {
  expectPing();
  ecr::Members response = status("2", "1");
  response.ReceiptNum = "0007";
  response.InternalErrNum = "0000";
  script.expect({ecr::Tags::msgREQ_Ping, {}, 0, response});
  const bj::object reply = rawRequest(R"("tag":"msgREQ_Ping")");

  EXPECT_EQ(0, reply.at("code").as_int64());
  EXPECT_EQ("paid", replyText(reply, "status"));
  EXPECT_EQ("açıklama 0", replyText(reply, "message"));
  EXPECT_EQ(bj::object({{"resp_FiscalId", "FS123"},
                        {"resp_ZNum", "0042"},
                        {"resp_AppVersion", "3.1"},
                        {"resp_EcrMode", "2"},
                        {"resp_TranStatus", "1"},
                        {"resp_ReceiptNum", "0007"},
                        {"resp_InternalErrNum", "0000"}}),
            [&] {
              bj::object resp;
              for (const auto& kv : reply) {
                if (kv.key().starts_with("resp_")) resp[kv.key()] = kv.value();
              }
              return resp;
            }());
  EXPECT_EQ("FS123", replyText(reply, "fiscal_id")) << "the status keys stay";
  EXPECT_EQ((std::vector<std::string>{"send msgREQ_Ping", "send msgREQ_Ping"}), script.calls)
      << "no second status query";
}

TEST_F(RawExchange, SetsOnlyTextFieldsByName) {
  expectPing();
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode,
                 {{"EcrMode", "3"}, {"Amount", "12.5"}, {"CashierId", "7"}}});
  const bj::object reply = rawRequest(
      R"("tag":"43","fields":{"EcrMode":"3","Amount":12.5,"CashierId":7,"ReportType":null,)"
      R"("Bogus":"x","ecrmode":"9","BatchTranItems":[{"ItemName":"A"}],"ResponsedTag":5})");
  EXPECT_EQ(0, reply.at("code").as_int64());
}

TEST_F(RawExchange, FieldsThatAreNoObjectAreIgnored) {
  expectPing();
  script.expect({ecr::Tags::msgREQ_Ping});
  EXPECT_EQ("paid",
            replyText(rawRequest(R"("tag":"msgREQ_Ping","fields":["EcrMode","3"])"), "status"));
}

TEST_F(RawExchange, LibraryResultIsUsedWithoutTheInternalErrorRule) {
  expectPing();
  script.expect({ecr::Tags::msgREQ_ReceiptEnd, {}, 0, internal("0015")});
  const bj::object ok = rawRequest(R"("tag":"msgREQ_ReceiptEnd")");
  EXPECT_EQ(0, ok.at("code").as_int64());
  EXPECT_EQ("paid", replyText(ok, "status"));

  expectPing();
  script.expect({ecr::Tags::msgREQ_ReceiptEnd, {}, -4});
  const bj::object failed = rawRequest(R"("tag":"msgREQ_ReceiptEnd")");
  EXPECT_EQ(-4, failed.at("code").as_int64());
  EXPECT_EQ("error", replyText(failed, "status"));
  EXPECT_EQ("açıklama -4", replyText(failed, "message"));
}

TEST_F(RawExchange, UnknownTagIsABridgeError) {
  expectPing();
  bj::object reply;
  {
    LockedSession s = session->lock();
    reply = serveLine(s, R"({"com":"COM1","action":"raw","tag":"msgREQ_Nothing"})");
  }
  EXPECT_EQ("error", replyText(reply, "status"));
  EXPECT_EQ(0u, replyText(reply, "message").rfind("Köprü hatası: ", 0))
      << replyText(reply, "message");
  EXPECT_TRUE(reply.at("connected").as_bool());
}

}  // namespace
}  // namespace dravok::kopru::testing
