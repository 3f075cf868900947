#pragma once
// The offscreen platform with a station's screen (1366 x 768) instead of Qt's default 800 x 800:
// a test program whose windows are checked where they open writes, in one of its sources, at
// namespace scope:
//
//   KB_TEST_STATION_SCREEN();
//
// Its main then creates the QApplication on that screen. Under a real display (QT_QPA_PLATFORM
// set to another platform) the display's own screen is used.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kbtest {

inline constexpr int kStationWidth = 1366;
inline constexpr int kStationHeight = 768;

inline bool UseStationScreen() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) != "offscreen") return false;
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("kb-station-screen-" + std::to_string(getpid()) + ".json"))
          .string();
  std::ofstream(path) << "{\"screens\": [{\"name\": \"station\", \"x\": 0, \"y\": 0, \"width\": "
                      << kStationWidth << ", \"height\": " << kStationHeight
                      << ", \"logicalDpiX\": 96, \"logicalDpiY\": 96}]}\n";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).c_str(), 1);
  // The platform reads the file when the application starts; it goes when the program ends.
  std::atexit([] { std::remove(path.c_str()); });
  return true;
}

}  // namespace kbtest

#define KB_TEST_STATION_SCREEN() \
  [[maybe_unused]] static const bool kbStationScreen = kbtest::UseStationScreen()
