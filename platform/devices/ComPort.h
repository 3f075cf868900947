#pragma once
// Serial ports with the settings and packet framing the system expects.
//
//   TComPort port("ComPortBalanca");       // component name: its section in settings files
//   port.SetPort("COM3");                  // a system port name, resolved by SerialPortPath
//   port.BaudRate = 9600; port.Parity = TParity::Even; ...
//   port.Open();                           // EComPort when the name is unknown or the device fails
//   port.ClearBuffer(true, true);          // purge input and output
//   port.WriteStr("P");                    // Windows-1252 bytes
//   port.ReadStr(1024);                    // what is waiting (polls the device once)
//   port.StoreSettings(iniPath); port.LoadSettings(iniPath);
//
//   TComDataPacket packet; packet.SetComPort(&port);
//   packet.StartString = "\x02"; packet.StopString = "\r\n";
//   packet.OnPacket = [](const std::string& frame) { ... };
//
// Port names: "COM1".."COM20" and any other name resolve through the devices configuration
// (SerialPorts.h); only a mapped name whose device is a terminal is ever opened. Line-control
// requests a pseudo-terminal refuses (DTR, RTS, pin-outs) are not errors.
//
// Received bytes (Windows-1252, converted to UTF-8) go, in this order, to OnRxChar and to every
// attached packet splitter, on the GUI thread through Qt's event loop. Exceptions of the
// handlers never reach the event loop: the silent abort is dropped, anything else goes to the
// application object's exception handler.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/core/Exception.h"

class QWidget;

namespace devices {

class EComPort : public forms::Exception {
 public:
  using forms::Exception::Exception;
  std::string ClassName() const override { return "EComPort"; }
};

enum class TStopBits { One, OneAndHalf, Two };
enum class TParity { None, Odd, Even, Mark, Space };
enum class TFlowControl { None, Hardware, Software };

class TComDataPacket;
class SerialLine;

class TComPort : public QObject {
  Q_OBJECT

 public:
  explicit TComPort(const std::string& name = "ComPort", QObject* parent = nullptr);
  ~TComPort() override;

  std::string Name() const { return objectName().toStdString(); }

  // The system's port name ("COM1"); takes effect at the next Open.
  const std::string& Port() const { return port_; }
  void SetPort(const std::string& port) { port_ = port; }

  int BaudRate = 9600;
  int DataBits = 8;
  TStopBits StopBits = TStopBits::One;
  TParity Parity = TParity::None;
  TFlowControl FlowControl = TFlowControl::None;
  bool DiscardNull = false;  // drop NUL bytes from what is received

  std::function<void()> OnBeforeOpen;
  std::function<void()> OnAfterOpen;
  std::function<void()> OnAfterClose;
  std::function<void(const std::string& text)> OnRxChar;

  void Open();
  void Close();
  bool Connected() const;
  void ClearBuffer(bool input, bool output);
  int WriteStr(const std::string& text);
  // Up to count characters of what the device has delivered; waits at most waitMs for data.
  std::string ReadStr(int count, int waitMs = 0);
  int InputCount();

  // The settings under the section of this component's name: Port, BaudRate, StopBits,
  // DataBits, Parity, FlowControl. Loading keeps a setting whose key is missing or unreadable.
  void StoreSettings(const std::string& iniPath) const;
  void LoadSettings(const std::string& iniPath);

  // The settings dialog; true when confirmed (the settings are then taken).
  bool ShowSetupDialog(QWidget* parent = nullptr);

  // Text names of the settings as stored.
  static std::string StopBitsText(TStopBits s);
  static std::string ParityText(TParity p);
  static std::string FlowControlText(TFlowControl f);

 private:
  friend class TComDataPacket;
  void OnReadyRead();
  void Deliver(const std::string& bytes);
  void ApplySettings();
  void Attach(TComDataPacket* packet);
  void Detach(TComDataPacket* packet);

  std::string port_ = "COM1";
  std::unique_ptr<SerialLine> serial_;  // from the serial module, loaded on the first Open
  std::string device_;                  // the resolved device marked in use while open
  std::vector<TComDataPacket*> packets_;
  std::string pending_;   // received by ReadStr's polling before anyone asked
  bool polling_ = false;  // ReadStr is waiting: what arrives is its own
};

// Cuts the received stream into packets: a packet starts at StartString (what comes before it
// is dropped) and ends with StopString, or after Size characters; with neither, each received
// piece is a packet. IncludeStrings keeps the start and stop strings in the packet.
class TComDataPacket : public QObject {
  Q_OBJECT

 public:
  explicit TComDataPacket(const std::string& name = "ComDataPacket", QObject* parent = nullptr);
  ~TComDataPacket() override;

  TComPort* ComPort() const { return port_; }
  void SetComPort(TComPort* port);

  std::string StartString;
  std::string StopString;
  bool IncludeStrings = false;
  int Size = 0;

  std::function<void(const std::string& packet)> OnPacket;

  // Feeds received text (what the port calls); public so the splitter works without a port.
  void Feed(const std::string& text);
  void ResetBuffer() { buffer_.clear(); }
  const std::string& Buffer() const { return buffer_; }

 private:
  friend class TComPort;
  void Emit(const std::string& packet);
  TComPort* port_ = nullptr;
  std::string buffer_;
};

// Runs a device event handler: the silent abort is dropped, other exceptions go to the
// application object's exception handler.
void RunHandler(const std::function<void()>& fn);

}  // namespace devices
