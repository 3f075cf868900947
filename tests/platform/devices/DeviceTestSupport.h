#pragma once
// A temporary folder with a devices configuration of its own, for one test.
#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <string>

#include "devices/SerialPorts.h"

class DevicesConfig {
 public:
  DevicesConfig() { devices::SetConfigPath(Path()); }
  ~DevicesConfig() { devices::SetConfigPath(""); }
  std::string Folder() const { return dir_.path().toStdString(); }
  std::string Path() const { return Folder() + "/devices.ini"; }
  void Map(const std::map<std::string, std::string>& ports) {
    std::ofstream out(Path());
    out << "[SerialPorts]\n";
    for (const auto& [name, device] : ports) out << name << "=" << device << "\n";
  }

 private:
  QTemporaryDir dir_;
};
