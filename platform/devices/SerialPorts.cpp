#include "devices/SerialPorts.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "forms/core/IniFile.h"

namespace devices {

namespace {

std::mutex& ConfigMutex() {
  static std::mutex m;
  return m;
}
std::string& ConfigOverride() {
  static std::string path;
  return path;
}

std::set<std::string>& OpenDevices() {
  static std::set<std::string> devices;
  return devices;
}

std::string Canonical(const std::string& device) {
  std::error_code ec;
  auto p = std::filesystem::canonical(device, ec);
  return ec ? device : p.string();
}

bool IsTerminalDevice(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  return true;
}

}  // namespace

std::string ConfigPath() {
  {
    std::lock_guard<std::mutex> lock(ConfigMutex());
    if (!ConfigOverride().empty()) return ConfigOverride();
  }
  if (const char* env = std::getenv("KB_DEVICES_INI"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::string(xdg) + "/kolbrite/devices.ini";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.config/kolbrite/devices.ini";
  return "/etc/kolbrite/devices.ini";
}

void SetConfigPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(ConfigMutex());
  ConfigOverride() = path;
}

std::optional<std::string> MappedDevice(const std::string& name) {
  std::string trimmed = name;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
  if (trimmed.empty()) return std::nullopt;
  const std::string path = ConfigPath();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  forms::TIniFile ini(path);
  std::string device = ini.ReadString("SerialPorts", trimmed, "");
  if (device.empty() || device.front() != '/') return std::nullopt;
  return device;
}

std::optional<std::string> SerialPortPath(const std::string& name) {
  auto device = MappedDevice(name);
  if (!device || !IsTerminalDevice(*device)) return std::nullopt;
  return device;
}

bool SerialPortAvailable(const std::string& name) {
  auto device = SerialPortPath(name);
  if (!device || DeviceOpen(*device)) return false;
  const int fd = open(device->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = isatty(fd) == 1;
  close(fd);
  return ok;
}

}  // namespace devices

namespace devices {

std::string MarkDeviceOpen(const std::string& device) {
  std::string resolved = Canonical(device);
  std::lock_guard<std::mutex> lock(ConfigMutex());
  OpenDevices().insert(resolved);
  return resolved;
}

void MarkDeviceClosed(const std::string& resolved) {
  std::lock_guard<std::mutex> lock(ConfigMutex());
  OpenDevices().erase(resolved);
}

bool DeviceOpen(const std::string& device) {
  const std::string c = Canonical(device);
  std::lock_guard<std::mutex> lock(ConfigMutex());
  return OpenDevices().count(c) > 0;
}

}  // namespace devices
