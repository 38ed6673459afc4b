// The real PCPOSOKC library, loaded through the seam from the build's bridge folder, against a
// scripted register on a local TCP port: link failures, damaged and stale answers, reconnecting
// after a dropped link, and a log without the cashier password.

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "bridge-program/seam/ecr_interface.h"
#include "bridge-program/wire/frame.h"
#include "common/files/platform.h"

namespace dravok::ecr {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Goes two levels up from the test program and into the sibling folder: a program at
// build/unit/tests.exe gives build/bridge-program.
std::string libraryFolder() {
  const auto exe = dravok::fsPath(dravok::executablePath());
  return dravok::utf8Path((exe.parent_path().parent_path() / "bridge-program").lexically_normal());
}

// What the scripted register does with one message.
struct Action {
  std::string bytes;  // sent back as they are
  // Takes effect after the bytes are written, so an action can answer and then hang up.
  bool close = false;
};

// A well-behaved answer: echo and pairing accepted, everything else answered with code 0.
Action normalAnswer(const wire::Message& m) {
  // The answer repeats the request's sequence number and carries the next tag, so an echo request
  // with tag 1 is answered with tag 2. A different sequence number makes an answer stale.
  wire::Message rsp{m.seq, m.tag + 1, {{"InternalErrNum", "0000"}}};
  if (const std::string* echo = wire::findField(m.fields, "@echo")) {
    rsp.fields.emplace_back("@echo", *echo);
  }
  // Tag 3 is the pairing request. The session given here is expected back as @session in later
  // requests.
  if (m.tag == 3) rsp.fields.emplace_back("@session", "S1");
  if (m.tag == 11) rsp.fields.emplace_back("TranStatus", "1");
  return {wire::encodeFrame(wire::encodeMessage(rsp))};
}

// Connections are served on one background thread running io_, while the test thread swaps the
// script and reads what arrived. Whatever both sides touch (script_, received_, connections_) is
// guarded by mutex_.
class ScriptedRegister {
 public:
  using Script = std::function<Action(const wire::Message&)>;

  ScriptedRegister() {
    // Must come before the thread starts: run() returns at once when the context has no work, and
    // then no connection would be served.
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~ScriptedRegister() {
    // stop() makes run() return even with reads and an accept pending. The join then makes sure
    // that no handler is running when the members are destroyed.
    io_.stop();
    thread_.join();
  }

  int port() const { return acceptor_.local_endpoint().port(); }
  void setScript(Script s) {
    std::lock_guard lock(mutex_);
    script_ = std::move(s);
  }
  std::vector<wire::Message> received() {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the test can look through it while more messages
    // arrive.
    return received_;
  }
  int connections() {
    std::lock_guard lock(mutex_);
    return connections_;
  }

 private:
  // One accepted connection. The pending read holds a shared_ptr to it, so it lives as long as a
  // read is outstanding. The plain owner pointer holds because the register joins its thread
  // before its members go.
  struct Conn : std::enable_shared_from_this<Conn> {
    Conn(tcp::socket s, ScriptedRegister* owner) : socket(std::move(s)), owner(owner) {}
    void read() {
      socket.async_read_some(asio::buffer(buf), [self = shared_from_this()](
                                                    boost::system::error_code ec, std::size_t n) {
        // Without a new read the last shared_ptr goes with this handler, and the connection is
        // destroyed.
        if (ec) return;
        // A read may end in the middle of a frame or bring several; the reader keeps the
        // incomplete rest for the next read.
        self->reader.feed(std::string_view(self->buf, n));
        if (self->answer()) self->read();
      });
    }
    bool answer() {
      // Answers every complete frame already fed, in order, and goes back to reading when there is
      // none left.
      for (auto next = reader.next(); next.status == wire::FrameReader::Status::Frame;
           next = reader.next()) {
        auto message = wire::decodeMessage(next.body);
        // A body that can't be decoded is neither recorded nor answered.
        if (!message) continue;
        Action action;
        {
          // The script runs under the lock, so setScript can't replace it during a call. A script
          // must not call setScript, received or connections itself, since the mutex is not
          // recursive and would deadlock.
          std::lock_guard lock(owner->mutex_);
          // Recorded before the answer goes out, so once a send has its answer the request is
          // already in received().
          owner->received_.push_back(*message);
          action = owner->script_(*message);
        }
        boost::system::error_code ec;
        // Written outside the lock. An action without bytes sends nothing and leaves the library
        // waiting.
        if (!action.bytes.empty()) asio::write(socket, asio::buffer(action.bytes), ec);
        if (action.close) {
          socket.close(ec);
          return false;
        }
      }
      return true;
    }
    tcp::socket socket;
    ScriptedRegister* owner;
    wire::FrameReader reader;
    char buf[4096];
  };

  void accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket s) {
      if (ec) return;
      {
        std::lock_guard lock(mutex_);
        // Counted before the first read, so a connection that has answered anything is already
        // included.
        ++connections_;
      }
      // No variable keeps the connection: read() stores a shared_ptr in its handler, and that is
      // what holds it.
      std::make_shared<Conn>(std::move(s), this)->read();
      accept();
    });
  }

  // Declared first and so destroyed last, because the acceptor and the sockets held by pending
  // handlers need the context while they are being destroyed.
  asio::io_context io_;
  // Port 0 on loopback gives each register a free port of its own; port() reads it back.
  tcp::acceptor acceptor_{io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
  std::thread thread_;
  std::mutex mutex_;
  Script script_ = normalAnswer;
  std::vector<wire::Message> received_;
  int connections_ = 0;
};

class LibraryLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the library is loaded, so the value is in place whenever the library first reads
    // it. It is an environment variable of the whole process, which is why TearDown empties it
    // again.
    setEnv("PCPOSOKC_TIMEOUT_MS", "400");
    auto loaded = loadEcrLibrary(libraryFolder());
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    library = std::move(*loaded);
    auto created = library->create();
    ASSERT_TRUE(created.ok()) << created.error().message;
    ecr = std::move(*created);
  }
  void TearDown() override {
    // The interface came from the library object, so it goes first, while the library is still
    // there.
    ecr.reset();
    setEnv("PCPOSOKC_TIMEOUT_MS", "");
  }

  // The library's result code; a failure of the library itself fails the test.
  static int code(const LibraryResult<int>& r) {
    // The message is evaluated only when the check fails. The 0 returned then lets the test run
    // on, but it is already marked as failed.
    EXPECT_TRUE(r.ok()) << r.error().message;
    return r.ok() ? *r : 0;
  }
  int open(COMMTYPE type, const CommMedia& media) { return code(ecr->COMM_Open(type, media)); }
  int openTcp(int port, const std::string& addr = "127.0.0.1") {
    CommMedia media;
    // The medium has to go with the connection type: 2 here with TCPIP, 1 in the tests that open
    // RS232.
    media.iSelectedMedia = 2;
    media.strServerAddr = addr;
    media.iServerPort = port;
    return open(COMMTYPE::TCPIP, media);
  }
  int send(Tags tag, const Members& request = {}) {
    // Starts from an empty response, so a field left from the previous exchange can't satisfy a
    // check on this one.
    response = Members{};
    return code(ecr->SendCmd2ECR(tag, request, response));
  }
  // The order matters: open, then echo, then pair. It leaves two messages, tags 1 and 3, in
  // received(). A failed ASSERT here ends this helper only; the calling test carries on, already
  // marked as failed.
  void openAndPair() {
    ASSERT_EQ(openTcp(reg.port()), 0);
    ASSERT_EQ(send(Tags::msgREQ_GMP3Echo), 0);
    ASSERT_EQ(send(Tags::msgREQ_GMP3Pair), 0);
  }

  ScriptedRegister reg;
  std::unique_ptr<EcrLibrary> library;
  std::unique_ptr<EcrInterface> ecr;
  Members response;
};

TEST(LibraryLoad, AFolderWithoutTheLibraryGivesAMessageNamingTheFile) {
  auto loaded = loadEcrLibrary(
      dravok::utf8Path(std::filesystem::temp_directory_path() / "no-such-folder-for-pcposokc"));
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().message.find("PCPOSOKC kütüphanesi yüklenemedi"), std::string::npos);
  EXPECT_NE(loaded.error().message.find("PCPOSOKC"), std::string::npos);
}

TEST_F(LibraryLink, ExplanationsAreTurkishAndDistinctForTheCodesTheBridgeMeets) {
  std::set<std::string> texts;
  for (int code : {0, -1, -2, -3, -4, -5, -6, -7, -8, -9, 3, 9, 15, 16, 208, 244}) {
    const std::string text = library->GetErrorExplain(code);
    EXPECT_FALSE(text.empty()) << code;
    // insert() reports false for a text that is already in the set, which catches two codes
    // explained in the same words.
    EXPECT_TRUE(texts.insert(text).second) << code << " shares its text: " << text;
  }
  EXPECT_EQ(library->GetErrorExplain(-4), "Cihazdan zamanında yanıt gelmedi (zaman aşımı)");
  EXPECT_EQ(library->GetErrorExplain(777), "Bilinmeyen hata kodu (777)");
  EXPECT_EQ(library->GetECRStatExplain(2), "Satış konumu");
  EXPECT_EQ(library->GetECRStatExplain(3), "Yönetici (admin) konumu");
  EXPECT_EQ(library->GetECRStatExplain(-1), "Bilinmeyen cihaz konumu (-1)");
  EXPECT_EQ(library->GetTranStatusExplain(1), "İşlem tamamlandı");
  EXPECT_EQ(library->GetTranStatusExplain(3), "Fiş açık (satış)");
  EXPECT_EQ(library->GetTranStatusExplain(4), "Fiş açık (ödeme)");
}

TEST_F(LibraryLink, LinkFailuresAreNegativeCodes) {
  EXPECT_EQ(send(Tags::msgREQ_Ping), -1);  // not opened
  EXPECT_EQ(openTcp(reg.port(), ""), -9);
  EXPECT_EQ(openTcp(0), -9);
  CommMedia serial;
  serial.iSelectedMedia = 1;
  EXPECT_EQ(open(COMMTYPE::RS232, serial), -9);  // no port name
  // Takes a port from the system and gives it back at the end of the block, which leaves a port
  // number with no listener behind it.
  int closedPort = 0;
  {
    asio::io_context io;
    tcp::acceptor a(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    closedPort = a.local_endpoint().port();
  }
  EXPECT_EQ(openTcp(closedPort), -2);
  ASSERT_EQ(openTcp(reg.port()), 0);
  EXPECT_EQ(send(Tags::msgREQ_Ping), -7);  // not paired: nothing is sent
  EXPECT_TRUE(reg.received().empty());
}

TEST_F(LibraryLink, RequestsArriveWhole_AndResponsesComeBackWithTheirTag) {
  openAndPair();
  reg.setScript([](const wire::Message& m) {
    // Answers tag 23 with 25 instead of the usual 24, so the ResponsedTag checked below must come
    // from the answer itself and can't be worked out from the request.
    wire::Message rsp{m.seq, 25, {{"InternalErrNum", "0000"}, {"CardPrefix", "454360"}}};
    return Action{wire::encodeFrame(wire::encodeMessage(rsp))};
  });
  Members req;
  req.PaymentType = "2";
  req.Amount = "000000001000";
  // A nested item travels as flat fields with its index in the name, so the first item's name
  // arrives as BatchTranItems.0.ItemName.
  req.BatchTranItems = {BatchTranItem{}};
  req.BatchTranItems[0].ItemName = "AYŞE İÇLİ";
  ASSERT_EQ(send(Tags::msgREQ_DoPayment, req), 0);
  EXPECT_EQ(response.ResponsedTag, Tags::msgREQ_InfoInquiry);
  EXPECT_EQ(response.CardPrefix, "454360");
  const auto got = reg.received();
  // Echo and pairing from openAndPair, then the payment.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].tag, 1);
  EXPECT_EQ(got[1].tag, 3);
  EXPECT_EQ(got[2].tag, 23);
  EXPECT_EQ(*wire::findField(got[2].fields, "@session"), "S1");  // pairing travels along
  const wire::RecordFields expected = {
      {"PaymentType", "2"}, {"Amount", "000000001000"}, {"BatchTranItems.0.ItemName", "AYŞE İÇLİ"}};
  for (const auto& [name, value] : expected) {
    const std::string* v = wire::findField(got[2].fields, name);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(*v, value);
  }
}

TEST_F(LibraryLink, BadAnswersAreTheirOwnCodes) {
  struct Case {
    const char* what;
    std::function<Action(const wire::Message&)> script;
    int expected;
  };
  // Builds a script that takes the normal answer and spoils its bytes, so each case differs from a
  // good answer in one way only.
  auto answerWith = [](std::function<std::string(std::string)> spoil) {
    return [spoil](const wire::Message& m) {
      Action a = normalAnswer(m);
      a.bytes = spoil(a.bytes);
      return a;
    };
  };
  const Case cases[] = {
      {"silence", [](const wire::Message&) { return Action{}; }, -4},
      {"a cut answer", answerWith([](std::string f) { return f.substr(0, f.size() / 2); }), -5},
      {"a damaged checksum", answerWith([](std::string f) {
         // XOR with a value other than zero is sure to change the byte. The length stays as it
         // was, so the frame arrives whole and fails on its checksum, unlike the cut one.
         f[f.size() - 3] ^= 0x5A;
         return f;
       }),
       -6},
      {"link closed without an answer",
       [](const wire::Message&) {
         // No bytes and close set: the request is read and recorded, then the socket is closed.
         return Action{"", true};
       },
       -3},
  };
  // Paired once for all cases. The ping after the dropped link must succeed without the test
  // opening or pairing again.
  openAndPair();
  for (const Case& c : cases) {
    reg.setScript(c.script);
    EXPECT_EQ(send(Tags::msgREQ_Ping), c.expected) << c.what;
    // The link recovers for the next exchange (reconnecting when it was dropped).
    reg.setScript(normalAnswer);
    // After the cut answer half a frame was left in the stream; code 0 here shows that it doesn't
    // get mixed into the next answer.
    EXPECT_EQ(send(Tags::msgREQ_Ping), 0) << "after " << c.what;
    EXPECT_EQ(response.TranStatus, "1") << "after " << c.what;
  }
  EXPECT_EQ(reg.connections(), 2);  // one reconnect, after the closed link
}

TEST_F(LibraryLink, AStaleAnswerIsSkippedAndAWrongEchoIsCaught) {
  ASSERT_EQ(openTcp(reg.port()), 0);
  reg.setScript([](const wire::Message& m) {
    Action a;
    // Sequence number and tag are the right ones, so only the differing @echo value can cause the
    // -8.
    a.bytes = wire::encodeFrame(wire::encodeMessage({m.seq, m.tag + 1, {{"@echo", "other"}}}));
    return a;
  });
  EXPECT_EQ(send(Tags::msgREQ_GMP3Echo), -8);
  reg.setScript([](const wire::Message& m) {
    // Two frames go out in one write: for a request with sequence 5, an answer numbered 4 and then
    // the right one numbered 5. The first has no @echo, so taking it for the answer would not pass
    // as a good echo.
    Action late = normalAnswer({m.seq - 1, m.tag, {}});
    late.bytes += normalAnswer(m).bytes;
    return late;
  });
  EXPECT_EQ(send(Tags::msgREQ_GMP3Echo), 0);
  EXPECT_EQ(response.ResponsedTag, Tags{2});
}

TEST_F(LibraryLink, TheLogHasEveryExchangeButNeverTheCashierPassword) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("pcposokc-log-test-" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  // Switched on before the link is opened, because the pairing exchange is also looked for in the
  // log.
  EXPECT_TRUE(ecr->SetLogStat(true, dravok::utf8Path(folder)).ok());
  openAndPair();
  Members login;
  login.CashierId = "5";
  login.CashierPwd = "Gizli-9731";
  ASSERT_EQ(send(Tags::msgREQ_CashierLogin, login), 0);
  // The register must get the password as typed; the masking belongs to the log alone.
  EXPECT_EQ(*wire::findField(reg.received().back().fields, "CashierPwd"), "Gizli-9731");
  EXPECT_TRUE(ecr->COMM_Close().ok());
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // Joins all files of the folder, so the checks need no file name and also hold when the day
    // changes during the test.
    all.append(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove_all(folder);
  EXPECT_NE(all.find("msgREQ_CashierLogin CashierId=5 CashierPwd=****"), std::string::npos) << all;
  EXPECT_NE(all.find("msgREQ_GMP3Pair"), std::string::npos);
  EXPECT_EQ(all.find("Gizli-9731"), std::string::npos);
}

// A fresh folder of this test's own, removed again by its owner.
std::filesystem::path scratchFolder(const std::string& what) {
  // The clock's tick count in the name keeps runs from sharing a folder.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("pcposokc-" + what + "-" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  return folder;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(LibraryLink, TextsHoldingNulCrossTheLibraryWhole) {
  using namespace std::string_literals;
  openAndPair();
  reg.setScript([](const wire::Message& m) {
    // The s suffix makes a std::string of all 8 characters. Without it the text would be built
    // from a C string and end at the NUL as "JH".
    wire::Message rsp{m.seq, m.tag + 1, {{"FiscalId", "JH\0after"s}, {"ZNum", "0042"}}};
    return Action{wire::encodeFrame(wire::encodeMessage(rsp))};
  });
  Members req;
  req.CashierId = "1\0hidden"s;
  // An ordinary field follows the one with a NUL, here and in the item below, so a transfer that
  // stops at the first NUL is noticed by what is missing after it.
  req.CashierPwd = "later";
  req.BatchTranItems = {BatchTranItem{}};
  req.BatchTranItems[0].ItemName = "ELMA\0ARMUT"s;
  req.BatchTranItems[0].Amount = "000000000100";
  ASSERT_EQ(send(Tags::msgREQ_BatchTran, req), 0);

  const wire::Message got = reg.received().back();
  const wire::RecordFields expected = {{"CashierId", "1\0hidden"s},
                                       {"CashierPwd", "later"},
                                       {"BatchTranItems.0.ItemName", "ELMA\0ARMUT"s},
                                       {"BatchTranItems.0.Amount", "000000000100"}};
  for (const auto& [name, value] : expected) {
    const std::string* v = wire::findField(got.fields, name);
    ASSERT_NE(v, nullptr) << name << " was lost on the way";
    EXPECT_EQ(*v, value) << name;
  }
  EXPECT_EQ(response.FiscalId, "JH\0after"s);
  EXPECT_EQ(response.ZNum, "0042") << "a field after the NUL came back";
}

TEST_F(LibraryLink, AHostNameHoldingNulIsRefusedNotCutShort) {
  using namespace std::string_literals;
  EXPECT_EQ(openTcp(reg.port(), "127.0.0.1\0.kasa.example"s), -9);
  EXPECT_EQ(openTcp(reg.port(), "localhost\0.kasa.example"s), -9);
  EXPECT_EQ(reg.connections(), 0);
}

TEST_F(LibraryLink, SerialPortSettingsThatAreNoPortNameOpenNothing) {
  const auto folder = scratchFolder("port-name");
  const auto file = folder / "belge.txt";
  // The temporary stream is closed at the end of this statement, so the content is on file before
  // the library gets the path.
  std::ofstream(file, std::ios::binary) << "kasa defteri";
  const std::string path = utf8Path(file);
  // Four shapes: a plain path, the same path behind the Windows device prefix, a path that ends
  // like a port, and a name that begins like a port and then climbs out to a file.
  for (const std::string& name :
       {path, "\\\\.\\" + path, path + "\\COM1", std::string("COM1\\..\\belge.txt")}) {
    CommMedia media;
    media.iSelectedMedia = 1;
    media.strSerialPort = name;
    EXPECT_EQ(open(COMMTYPE::RS232, media), -9) << name;
    EXPECT_EQ(send(Tags::msgREQ_GMP3Echo), -1) << "nothing is open after " << name;
  }
  // Neither a truncation nor a written echo request may have reached the file.
  EXPECT_EQ(readFile(file), "kasa defteri");
  std::filesystem::remove_all(folder);
}

TEST_F(LibraryLink, SwitchingTheLogOnKeepsTheNewestDailyFilesOfItsOwnNameOnly) {
  const auto folder = scratchFolder("log-days");
  std::vector<std::string> daily;
  for (int day = 1; day <= 20; ++day) {
    char name[32];
    // The day is padded to two digits, 20240101 to 20240120, so the names sort in date order.
    std::snprintf(name, sizeof name, "PCPOSOKC_202401%02d.log", day);
    daily.emplace_back(name);
  }
  // Near misses of the daily name: seven digits, eight letters, another extension and other
  // prefixes. None of them may be deleted.
  const std::vector<std::string> others = {"PCPOSOKC_2024011.log", "PCPOSOKC_abcdefgh.log",
                                           "PCPOSOKC_20240101.txt", "kopru.log",
                                           "notlar_20230101.log"};
  for (const auto& name : daily) std::ofstream(folder / name) << name;
  for (const auto& name : others) std::ofstream(folder / name) << name;

  EXPECT_TRUE(ecr->SetLogStat(true, utf8Path(folder)).ok());

  // Collected before the folder is removed; the checks further down work from this list.
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    left.insert(utf8Path(entry.path().filename()));
  }
  // Switched off, the library lets go of today's file, which Windows removes only then.
  EXPECT_TRUE(ecr->SetLogStat(false, "").ok());
  std::filesystem::remove_all(folder);
  for (const auto& name : others) EXPECT_TRUE(left.count(name)) << name << " is not ours";
  // Today's file (written by SetLogStat) and the 13 newest of the old days stay.
  for (std::size_t i = 0; i < daily.size(); ++i) {
    // Of 20 old days the newest 13 stay, so indexes 0 to 6 (1 to 7 January) are gone and index 7
    // (8 January) is the first one kept.
    EXPECT_EQ(left.count(daily[i]) == 1, i >= 7) << daily[i];
  }
  // 13 old days and today's file make 14; with the 5 foreign names 19 files are left and nothing
  // else.
  EXPECT_EQ(left.size(), 14 + others.size());
}

}  // namespace
}  // namespace dravok::ecr
