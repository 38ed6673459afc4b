/*
 * Collects the ends of logs and journals, the settings and up to three live texts as zip entries,
 * then has zipArchive pack them in memory. Each text is redacted before it joins the entries, so
 * the packing step never holds a raw one. A source that is absent is passed over and the rest
 * still go in. The route reads the clock once and hands that time to both the entries and the
 * download's name, so the two agree even around midnight.
 */
#include "agent/core/support/support_bundle.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "agent/core/support/redaction.h"
#include "agent/core/support/zip_archive.h"
#include "agent/http/json_reply.h"
#include "common/files/app_dir.h"
#include "common/files/file_names.h"
#include "common/files/platform.h"
#include "common/files/whole_file.h"

namespace dravok::core::support {

namespace {

// The end of a file, from its first whole line on; a line of what was left out, or of why it
// could not be read, takes its place when there is no file to give.
std::string endOf(const std::string& path) {
  auto tail = readFileTail(path, kMostOfEachFile);
  // A file that cannot be read still yields text, so the technician sees the reason and the rest
  // of the bundle is built.
  if (!tail) return "(okunamadı: " + tail.error().message + ")\n";
  std::string text = std::move(tail->bytes);
  if (!tail->whole) {
    const auto newline = text.find('\n');
    // The cut can fall inside a line, leaving a value without the name redactText would know it
    // by, so everything up to the first newline goes. A tail with no newline is dropped whole.
    text = newline == std::string::npos ? std::string() : text.substr(newline + 1);
    text = "(dosyanın yalnızca son kısmı)\n" + text;
  }
  return text;
}

// The register library's newest daily log, if it has one.
std::optional<std::string> newestLibraryLog(const std::string& appDir) {
  const std::string folder = joinPath(appDir, kTerminalLogFolderName);
  std::error_code ec;
  std::vector<std::string> names;
  // A missing folder sets ec at once, so the loop never runs and the answer is nullopt; an error
  // while stepping ends the loop with the names found so far.
  for (std::filesystem::directory_iterator it(fsPath(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_regular_file(ec)) names.push_back(utf8Path(it->path().filename()));
  }
  if (names.empty()) return std::nullopt;
  // The daily names differ only in their dates, which sort as text.
  std::sort(names.begin(), names.end());
  return names.back();
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(fsPath(path), ec) && !ec;
}

}  // namespace

std::string bundleName(const std::tm& now) {
  char date[40];
  // std::tm counts years from 1900 and months from 0: 127, 0, 3 becomes 2027-01-03.
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday);
  return "nimbrel-destek-" + std::string(date) + ".zip";
}

Result<std::string> supportBundle(const BundleSources& sources, const std::tm& now) {
  std::vector<ZipEntry> entries;
  const auto add = [&](std::string name, std::string data) {
    // std::tm allows second 60 for a leap second; it is held to 59 here.
    entries.push_back({std::move(name), std::move(data), now.tm_year + 1900, now.tm_mon + 1,
                       now.tm_mday, now.tm_hour, now.tm_min, std::min(now.tm_sec, 59)});
  };
  const auto addFile = [&](const std::string& name, const std::string& path) {
    // Checked first because endOf answers a missing file with an error line, which would put an
    // entry in the zip for a log that never existed.
    if (fileExists(path)) add(name, redactText(endOf(path)));
  };
  addFile(kAgentLogFileName, joinPath(sources.appDir, kAgentLogFileName));
  addFile(kBridgeLogFileName, joinPath(sources.appDir, kBridgeLogFileName));
  if (auto library = newestLibraryLog(sources.appDir)) {
    addFile(std::string(kTerminalLogFolderName) + "/" + *library,
            joinPath(joinPath(sources.appDir, kTerminalLogFolderName), *library));
  }
  const std::string settingsPath = joinPath(sources.appDir, kSettingsFileName);
  // Read whole, unlike the logs: a cut file would not parse as JSON, and redactSettings would fall
  // back to the narrower text rules, which leave "key" fields visible.
  if (auto settings = readFileIfPresent(settingsPath); settings && *settings) {
    add(kSettingsFileName, redactSettings(**settings));
  }
  addFile(kSaleJournalFileName, joinPath(sources.appDir, kSaleJournalFileName));
  addFile(kPrintJournalFileName, joinPath(sources.appDir, kPrintJournalFileName));
  // Calling an empty std::function throws, so a page without a source is left out.
  if (sources.statusPage) add("durum.html", redactText(sources.statusPage()));
  if (sources.health) add("health.json", redactText(sources.health()));
  if (sources.metrics) add("metrics.txt", redactText(sources.metrics()));
  return zipArchive(entries);
}

void addSupportRoute(http::Router& router, BundleSources sources) {
  // The handler keeps its own copy of sources, since it runs long after this function has
  // returned.
  router.add("/diagnostics", [sources](http::Request&, http::Reply& reply) {
    const std::tm now = localTime(std::time(nullptr));
    auto zip = supportBundle(sources, now);
    if (!zip) {
      http::writeError(reply, 500, "Destek paketi hazırlanamadı: " + zip.error().message);
      return;
    }
    reply.status = 200;
    reply.setHeader("Content-Type", "application/zip");
    reply.setHeader("Content-Disposition", "attachment; filename=\"" + bundleName(now) + "\"");
    reply.setHeader("Cache-Control", "no-store");
    reply.body = std::move(*zip);
  });
}

}  // namespace dravok::core::support
