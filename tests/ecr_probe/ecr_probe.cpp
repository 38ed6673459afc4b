// Drives the payment-terminal library through the bridge's seam, one JSON command per input
// line and one JSON answer per output line, so the library's process tests can run the same
// steps natively and under Wine. The library is loaded from this program's own folder.
//
//   {"op":"log","folder":F}  {"op":"device","vendor":V,"model":M,"version":N}
//   {"op":"open","type":2,"addr":A,"port":P}  {"op":"open","type":1,"com":C}
//   {"op":"send","tag":T,"fields":{...},"items":[{...}]}  {"op":"close"}  {"op":"new"}
//   {"op":"explain","kind":"error"|"mode"|"status","code":N}

#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "bridge-program/seam/ecr_interface.h"
#include "common/files/platform.h"

namespace bj = boost::json;

namespace {

std::string str(const bj::object& o, const char* key) {
  const bj::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

int num(const bj::object& o, const char* key) {
  const bj::value* v = o.if_contains(key);
  return v && v->is_int64() ? static_cast<int>(v->as_int64()) : 0;
}

void answer(const bj::object& o) {
  const std::string line = bj::serialize(o) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

bj::object sendCommand(dravok::ecr::EcrInterface& ecr, const bj::object& c) {
  auto tag = dravok::ecr::tagFromText(str(c, "tag"));
  if (!tag) return {{"error", "unknown tag"}};
  dravok::ecr::Members request;
  if (const bj::value* fields = c.if_contains("fields"); fields && fields->is_object()) {
    for (const auto& [key, value] : fields->as_object()) {
      if (const dravok::ecr::TextField* f = dravok::ecr::findTextField(key);
          f && value.is_string()) {
        request.*f->member = std::string(value.as_string());
      }
    }
  }
  if (const bj::value* items = c.if_contains("items"); items && items->is_array()) {
    for (const bj::value& item : items->as_array()) {
      dravok::ecr::BatchTranItem line;
      for (const dravok::ecr::BatchItemField& f : dravok::ecr::batchItemFields()) {
        line.*f.member = str(item.as_object(), std::string(f.name).c_str());
      }
      request.BatchTranItems.push_back(line);
    }
  }
  dravok::ecr::Members response;
  const auto result = ecr.SendCmd2ECR(*tag, request, response);
  // A failure of the library itself, as the bridge's seam hands it over.
  if (!result) return {{"exception", result.error().message}};
  bj::object out;
  out["result"] = *result;
  out["tag"] = dravok::ecr::tagName(response.ResponsedTag);
  bj::object fields;
  for (const dravok::ecr::TextField& f : dravok::ecr::membersTextFields()) {
    if (!(response.*f.member).empty()) fields[f.name] = response.*f.member;
  }
  out["fields"] = std::move(fields);
  return out;
}

}  // namespace

int main() {
  const std::string exe = dravok::executablePath();
  const std::string folder = dravok::utf8Path(dravok::fsPath(exe).parent_path());
  auto library = dravok::ecr::loadEcrLibrary(folder);
  if (!library) {
    answer({{"load_error", library.error().message}});
    return 2;
  }
  // A library that cannot make its object fails this probe as a missing library does.
  auto created = (*library)->create();
  if (!created) {
    answer({{"load_error", created.error().message}});
    return 2;
  }
  std::unique_ptr<dravok::ecr::EcrInterface> ecr = std::move(*created);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    boost::system::error_code ec;
    bj::value parsed = bj::parse(line, ec);
    if (ec || !parsed.is_object()) {
      answer({{"error", "bad command"}});
      continue;
    }
    const bj::object& c = parsed.as_object();
    const std::string op = str(c, "op");
    if (op == "new") {
      created = (*library)->create();
      if (!created) {
        answer({{"exception", created.error().message}});
        continue;
      }
      ecr = std::move(*created);
      answer({{"ok", true}});
    } else if (op == "log") {
      (void)ecr->SetLogStat(true, str(c, "folder"));
      answer({{"ok", true}});
    } else if (op == "device") {
      (void)ecr->SetDeviceInfo(str(c, "vendor"), str(c, "model"), str(c, "version"));
      answer({{"ok", true}});
    } else if (op == "open") {
      dravok::ecr::CommMedia media;
      media.iSelectedMedia = num(c, "type");
      media.strSerialPort = str(c, "com");
      media.strServerAddr = str(c, "addr");
      media.iServerPort = num(c, "port");
      const auto opened = ecr->COMM_Open(static_cast<dravok::ecr::COMMTYPE>(num(c, "type")), media);
      if (opened) {
        answer({{"result", *opened}});
      } else {
        answer({{"exception", opened.error().message}});
      }
    } else if (op == "send") {
      answer(sendCommand(*ecr, c));
    } else if (op == "close") {
      if (const auto closed = ecr->COMM_Close(); closed) {
        answer({{"ok", true}});
      } else {
        answer({{"exception", closed.error().message}});
      }
    } else if (op == "explain") {
      const std::string kind = str(c, "kind");
      const int code = num(c, "code");
      answer({{"text", kind == "mode"     ? (*library)->GetECRStatExplain(code)
                       : kind == "status" ? (*library)->GetTranStatusExplain(code)
                                          : (*library)->GetErrorExplain(code)}});
    } else {
      answer({{"error", "unknown op"}});
    }
  }
  ecr.reset();
  return 0;
}
