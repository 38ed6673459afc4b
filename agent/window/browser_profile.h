#pragma once
// The app window's own browser profile ("Uygulama"), prepared before the browser starts so that
// the web application's pages reach the agent on this computer without the browser asking.
//
// Chrome and Edge (from 145) keep a per-site "loopback network" permission in the profile's
// Default/Preferences file. We grant it there to the allowed HTTPS origins only; nothing else
// in the file changes. docs/browsers.md records why this is the narrowest means that a
// standard user can apply.

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace dravok::window {

// The permission patterns ("https://host:port,*", as the browser writes them) for those allowed
// origins that a browser can send from a secure page: "https://" and a plain host name or IPv4
// address, with a port only when it is not 443. Letter case and trailing slashes are ignored as
// the origin guard ignores them; other entries (http, paths, wildcards, "null") give none, since
// the browser never lets such a page ask for the permission or the guard never admits it.
std::vector<std::string> loopbackGrantPatterns(const std::vector<std::string>& origins);

struct MergedPreferences {
  std::string text;           // the file's new content
  bool changed = false;       // false: the existing file already grants every pattern
  bool wasMalformed = false;  // the old text was no JSON object; `text` starts afresh
};

// Merges the grants into a Preferences file's text (nullopt: there is no file). Every other
// key and every other site's permission is kept; an entry of ours that is not "allowed" (the
// user blocked it in this window) becomes allowed again. A text that is not one JSON object,
// which the browser itself would set aside, is replaced by one holding only the grants.
MergedPreferences mergeLoopbackGrants(const std::optional<std::string>& existing,
                                      const std::vector<std::string>& patterns);

// Before the browser starts on `profileDir`: creates profileDir/Default and writes the merged
// Preferences there through a temporary file renamed over the old one. A malformed file is
// first kept as "Preferences.bad", the name the browser itself gives it. A file that cannot be
// read is left as it is and reported; so is every failure to write. Nothing is written when no
// origin qualifies or the grants are all in place.
Status prepareBrowserProfile(const std::string& profileDir,
                             const std::vector<std::string>& origins);

}  // namespace dravok::window
