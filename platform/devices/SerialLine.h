#pragma once
// The serial line under TComPort, made by the serial module (serial/SerialModule.cpp, with Qt
// SerialPort) that kb_devices loads on the first port opened: a process that opens none never
// loads Qt SerialPort and the device library it brings.
#include <string>

#include "devices/ComPort.h"

class QIODevice;

namespace devices {

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // The line as a Qt device (open, close, read, write, readyRead); deleting it deletes the line.
  virtual QIODevice* Device() = 0;
  virtual void SetPortName(const std::string& path) = 0;
  // What the line refuses stays as it was; the line's error is cleared afterwards.
  virtual void Configure(int baudRate, int dataBits, TStopBits stopBits, TParity parity,
                         TFlowControl flow) = 0;
  // Purges what is waiting in either direction and clears the line's error.
  virtual void Purge(bool input, bool output) = 0;
};

// A new line, not open, from the module; raises EComPort when the module cannot be loaded.
SerialLine* NewSerialLine();

}  // namespace devices
