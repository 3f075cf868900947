#pragma once
// The system's serial port names and the Linux devices they stand for.
//
// The devices configuration is an INI file whose path is the environment variable
// KB_DEVICES_INI (or SetConfigPath), else $XDG_CONFIG_HOME/kolbrite/devices.ini
// (~/.config/kolbrite/devices.ini). Its section [SerialPorts] maps names to devices:
//
//   [SerialPorts]
//   COM1=/dev/ttyS0
//   COM3=/dev/ttyUSB0
//   COM4=/run/kolbrite/scale    ; a link to a terminal (a pseudo-terminal pair of a simulator)
//
// Names match without regard to case. A name the configuration does not map leads nowhere;
// a mapped device is used only when it is a terminal (a character device that answers as a
// tty), so no outside text ever opens another kind of file.
#include <optional>
#include <string>

namespace devices {

std::string ConfigPath();
void SetConfigPath(const std::string& path);  // empty restores the environment's choice

// The device a port name is mapped to, whether or not it exists now.
std::optional<std::string> MappedDevice(const std::string& name);
// The device of a mapped name when it is a terminal device that exists now.
std::optional<std::string> SerialPortPath(const std::string& name);
// Whether the port can be opened for reading and writing now by this process, without
// sharing it with another user of the port (a port this process holds open is busy); the
// device is closed again at once.
bool SerialPortAvailable(const std::string& name);

// The process's open ports, by resolved device (kept by TComPort). MarkDeviceOpen gives the
// resolved device it marked; MarkDeviceClosed takes that, so a port whose link went away while it
// was open (an adapter unplugged) leaves its device free once closed.
std::string MarkDeviceOpen(const std::string& device);
void MarkDeviceClosed(const std::string& resolved);
bool DeviceOpen(const std::string& device);

}  // namespace devices
