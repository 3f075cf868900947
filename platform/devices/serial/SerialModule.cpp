// The serial lines of TComPort over Qt SerialPort, a module of its own (see devices/SerialLine.h).
#include <QSerialPort>
#include <algorithm>

#include "devices/SerialLine.h"

namespace {

class Line : public QSerialPort, public devices::SerialLine {
 public:
  QIODevice* Device() override { return this; }
  void SetPortName(const std::string& path) override { setPortName(QString::fromStdString(path)); }
  void Configure(int baudRate, int dataBits, devices::TStopBits stopBits, devices::TParity parity,
                 devices::TFlowControl flow) override {
    using devices::TFlowControl;
    using devices::TParity;
    using devices::TStopBits;
    setBaudRate(baudRate);
    setDataBits(static_cast<QSerialPort::DataBits>(std::clamp(dataBits, 5, 8)));
    switch (stopBits) {
      case TStopBits::One:
        setStopBits(QSerialPort::OneStop);
        break;
      case TStopBits::OneAndHalf:
        setStopBits(QSerialPort::OneAndHalfStop);
        break;
      case TStopBits::Two:
        setStopBits(QSerialPort::TwoStop);
        break;
    }
    switch (parity) {
      case TParity::None:
        setParity(QSerialPort::NoParity);
        break;
      case TParity::Odd:
        setParity(QSerialPort::OddParity);
        break;
      case TParity::Even:
        setParity(QSerialPort::EvenParity);
        break;
      case TParity::Mark:
        setParity(QSerialPort::MarkParity);
        break;
      case TParity::Space:
        setParity(QSerialPort::SpaceParity);
        break;
    }
    switch (flow) {
      case TFlowControl::None:
        setFlowControl(QSerialPort::NoFlowControl);
        break;
      case TFlowControl::Hardware:
        setFlowControl(QSerialPort::HardwareControl);
        break;
      case TFlowControl::Software:
        setFlowControl(QSerialPort::SoftwareControl);
        break;
    }
    clearError();
  }
  void Purge(bool input, bool output) override {
    QSerialPort::Directions d;
    if (input) d |= QSerialPort::Input;
    if (output) d |= QSerialPort::Output;
    if (d) clear(d);
    clearError();
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) devices::SerialLine* kb_serial_line_new() {
  return new Line;
}
