#include "printers/Printers.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "forms/core/IniFile.h"
#include "forms/core/SysUtils.h"
#include "printers/CupsLibrary.h"
#include "printers/Internal.h"

namespace printers {
namespace {

std::mutex g_mutex;
std::string g_configPath;
std::optional<std::string> g_current;

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && forms::SameText(s.substr(0, prefix.size()), prefix);
}

// The configuration file, read afresh at every use (INI semantics of forms::TIniFile).
struct Ini {
  forms::TIniFile file;
  std::optional<std::string> Value(const std::string& section, const std::string& key) const {
    if (!file.ValueExists(section, key)) return std::nullopt;
    return file.ReadString(section, key, "");
  }
  std::vector<std::string> Keys(const std::string& section) const { return file.ReadSection(section); }
};

// "host", "host:port" or "[v6 address]:port"; false when the port is not a number of 1 to 65535.
bool SplitHostPort(const std::string& text, std::string& host, int& port) {
  std::string portText;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    const std::string after = text.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      portText = after.substr(1);
      if (portText.empty()) return false;
    }
  } else {
    const auto colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
      host = text;  // no port, or a bare IPv6 address
    } else {
      host = text.substr(0, colon);
      portText = text.substr(colon + 1);
      if (portText.empty()) return false;
    }
  }
  if (!portText.empty()) {
    char* end = nullptr;
    const long p = std::strtol(portText.c_str(), &end, 10);
    if (*end != '\0' || p < 1 || p > 65535) return false;
    port = static_cast<int>(p);
  }
  return !host.empty();
}

Ini Config() {
  return Ini{forms::TIniFile(ConfigPath())};
}

bool ValidFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::optional<Target> ParseTarget(const Ini& ini, const std::string& value) {
  Target t;
  if (StartsWith(value, "cups:")) {
    t.kind = TargetKind::Cups;
    t.queue = forms::Trim(value.substr(5));
    if (t.queue.empty()) return std::nullopt;
  } else if (StartsWith(value, "tcp:")) {
    t.kind = TargetKind::Tcp;
    if (!SplitHostPort(forms::Trim(value.substr(4)), t.host, t.port)) return std::nullopt;
  } else if (StartsWith(value, "file:")) {
    t.kind = TargetKind::File;
    const std::string name = forms::Trim(value.substr(5));
    const std::string folder = ini.Value("Settings", "SpoolFolder").value_or("");
    if (!ValidFileName(name) || folder.empty() || folder[0] != '/') return std::nullopt;
    t.path = folder + (folder.back() == '/' ? "" : "/") + name;
  } else {
    t.kind = TargetKind::Device;
    t.path = StartsWith(value, "device:") ? forms::Trim(value.substr(7)) : value;
    if (t.path.empty() || t.path[0] != '/') return std::nullopt;
  }
  return t;
}

struct CupsDests {
  cups_dest_t* dests = nullptr;
  int count = 0;
  CupsDests() {
    std::string error;
    if (http_t* http = internal::ConnectCups(&error)) {
      count = internal::Cups().cupsGetDests2(http, &dests);
      internal::Cups().httpClose(http);
    }
  }
  ~CupsDests() {
    if (dests) internal::Cups().cupsFreeDests(count, dests);
  }
};

}  // namespace

namespace internal {

http_t* ConnectCups(std::string* error) {
  if (!Cups().loaded) {
    if (error) *error = "cannot load the print server's client library (libcups.so.2)";
    return nullptr;
  }
  std::string server = CupsServer();
  int port = Cups().ippPort();
  if (server.empty()) server = Cups().cupsServer();
  if (!server.empty() && server[0] != '/') {
    std::string host;
    if (SplitHostPort(server, host, port)) server = host;
  }
  http_t* http = Cups().httpConnect2(server.c_str(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                                     1, 10000, nullptr);
  if (!http && error) *error = "cannot reach the print server " + server;
  return http;
}

}  // namespace internal

std::string ConfigPath() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_configPath.empty()) return g_configPath;
  }
  if (const char* env = std::getenv("KB_PRINTERS_INI"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::string(xdg) + "/kolbrite/printers.ini";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/kolbrite/printers.ini";
}

void SetConfigPath(const std::string& path) {
  std::lock_guard lock(g_mutex);
  g_configPath = path;
}

std::string CupsServer() {
  return Config().Value("Settings", "CupsServer").value_or("");
}

namespace {

// A number of seconds of the [Settings] section, from 1 to `max`; the default when missing or
// not such a number.
std::chrono::seconds Seconds(const char* key, long byDefault, long max) {
  const std::string text = forms::Trim(Config().Value("Settings", key).value_or(""));
  char* end = nullptr;
  const long seconds = text.empty() ? byDefault : std::strtol(text.c_str(), &end, 10);
  const bool valid = text.empty() || (end && *end == '\0' && seconds >= 1 && seconds <= max);
  return std::chrono::seconds(valid ? seconds : byDefault);
}

}  // namespace

std::chrono::milliseconds WriteTimeout() {
  return Seconds("WriteTimeout", 30, 3600);
}

std::chrono::milliseconds StopLimit() {
  return std::max<std::chrono::milliseconds>(Seconds("StopLimit", 600, 86400), WriteTimeout());
}

std::optional<Target> Resolve(const std::string& given) {
  // Names come from fixed-width columns and typed settings: blanks around them are no part of it.
  const std::string name = forms::Trim(given);
  if (name.empty()) return std::nullopt;
  const Ini ini = Config();
  for (const char* section : {"Ports", "Printers"})
    if (auto value = ini.Value(section, name)) return ParseTarget(ini, *value);
  const CupsDests cups;
  for (int i = 0; i < cups.count; ++i)
    if (forms::SameText(cups.dests[i].name, name)) {
      Target t;
      t.kind = TargetKind::Cups;
      t.queue = cups.dests[i].name;
      return t;
    }
  return std::nullopt;
}

std::vector<std::string> InstalledPrinters() {
  std::vector<std::string> names;
  const Ini ini = Config();
  for (const auto& key : ini.Keys("Printers")) names.push_back(key);
  const CupsDests cups;
  for (int i = 0; i < cups.count; ++i) {
    std::string name = cups.dests[i].name;
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& n) { return forms::SameText(n, name); }))
      names.push_back(name);
  }
  return names;
}

std::string DefaultPrinter() {
  if (auto configured = Config().Value("Settings", "DefaultPrinter"); configured && !configured->empty())
    return *configured;
  {
    const CupsDests cups;
    for (int i = 0; i < cups.count; ++i)
      if (cups.dests[i].is_default) return cups.dests[i].name;
  }
  const auto installed = InstalledPrinters();
  return installed.empty() ? std::string() : installed.front();
}

std::string CurrentPrinter() {
  {
    std::lock_guard lock(g_mutex);
    if (g_current) return *g_current;
  }
  return DefaultPrinter();
}

void SetCurrentPrinter(const std::string& name) {
  std::lock_guard lock(g_mutex);
  if (name.empty())
    g_current.reset();
  else
    g_current = name;
}

}  // namespace printers
