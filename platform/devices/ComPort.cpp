#include "devices/ComPort.h"

#include <dlfcn.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIODevice>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <mutex>

#include "devices/SerialLine.h"
#include "devices/SerialPorts.h"
#include "forms/Application.h"
#include "forms/Form.h"
#include "forms/core/Encoding.h"
#include "forms/core/Folders.h"
#include "forms/core/IniFile.h"

namespace devices {

void RunHandler(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const forms::EAbort&) {
  } catch (...) {
    forms::Application::HandleException(std::current_exception());
  }
}

SerialLine* NewSerialLine() {
  static SerialLine* (*make)() = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    if (void* h = forms::OpenModuleBeside(reinterpret_cast<const void*>(&NewSerialLine), "libkb_serial.so"))
      make = reinterpret_cast<SerialLine* (*)()>(dlsym(h, "kb_serial_line_new"));
  });
  if (!make) throw EComPort("The serial port module libkb_serial.so is missing");
  return make();
}

// ---------------------------------------------------------------------------------------------
// TComPort

TComPort::TComPort(const std::string& name, QObject* parent) : QObject(parent) {
  setObjectName(QString::fromStdString(name));
}

TComPort::~TComPort() {
  for (TComDataPacket* p : packets_) p->port_ = nullptr;
  if (Connected()) {
    MarkDeviceClosed(device_);
    serial_->Device()->close();
  }
}

bool TComPort::Connected() const {
  return serial_ && serial_->Device()->isOpen();
}

void TComPort::ApplySettings() {
  if (!serial_) return;
  // A pseudo-terminal or an adapter may refuse some of these; what it refuses stays as it was.
  serial_->Configure(BaudRate, DataBits, StopBits, Parity, FlowControl);
}

void TComPort::Open() {
  if (Connected()) return;
  if (OnBeforeOpen) OnBeforeOpen();
  const auto device = SerialPortPath(port_);
  if (!device) throw EComPort("Porta serial \"" + port_ + "\" não encontrada.");
  if (DeviceOpen(*device)) throw EComPort("Porta serial \"" + port_ + "\" em uso.");
  serial_.reset(NewSerialLine());
  serial_->SetPortName(*device);
  if (!serial_->Device()->open(QIODevice::ReadWrite)) {
    const std::string why = serial_->Device()->errorString().toStdString();
    serial_.reset();
    throw EComPort("Não foi possível abrir a porta serial \"" + port_ + "\": " + why);
  }
  device_ = MarkDeviceOpen(*device);
  ApplySettings();
  connect(serial_->Device(), &QIODevice::readyRead, this, [this] { OnReadyRead(); });
  pending_.clear();
  for (TComDataPacket* p : packets_) p->ResetBuffer();
  if (OnAfterOpen) OnAfterOpen();
}

void TComPort::Close() {
  if (!Connected()) return;
  MarkDeviceClosed(device_);
  device_.clear();
  // A handler of this port's own data may close it: the device closes now, the object goes
  // once its signal has returned.
  QIODevice* s = serial_.release()->Device();
  s->disconnect(this);
  s->close();
  s->deleteLater();
  pending_.clear();
  for (TComDataPacket* p : packets_) p->ResetBuffer();
  if (OnAfterClose) OnAfterClose();
}

void TComPort::ClearBuffer(bool input, bool output) {
  if (!Connected()) throw EComPort("Porta serial \"" + port_ + "\" fechada.");
  if (input) {
    serial_->Device()->readAll();
    pending_.clear();
    for (TComDataPacket* p : packets_) p->ResetBuffer();
  }
  serial_->Purge(input, output);
}

int TComPort::WriteStr(const std::string& text) {
  if (!Connected()) throw EComPort("Porta serial \"" + port_ + "\" fechada.");
  const std::string bytes = forms::ToWin1252(text);
  QIODevice* line = serial_->Device();
  const qint64 n = line->write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (n < 0) throw EComPort(line->errorString().toStdString());
  line->waitForBytesWritten(100);
  return static_cast<int>(n);
}

std::string TComPort::ReadStr(int count, int waitMs) {
  if (!Connected()) throw EComPort("Porta serial \"" + port_ + "\" fechada.");
  QIODevice* line = serial_->Device();
  if (pending_.empty() && line->bytesAvailable() == 0) {
    polling_ = true;
    line->waitForReadyRead(waitMs);
    polling_ = false;
  }
  std::string bytes = pending_ + line->readAll().toStdString();
  if (DiscardNull) bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
  if (count < 0) count = 0;
  pending_ = bytes.size() > static_cast<size_t>(count) ? bytes.substr(count) : std::string();
  bytes.resize(std::min(bytes.size(), static_cast<size_t>(count)));
  return forms::FromWin1252(bytes);
}

int TComPort::InputCount() {
  if (!Connected()) return 0;
  return static_cast<int>(pending_.size() + serial_->Device()->bytesAvailable());
}

void TComPort::OnReadyRead() {
  if (!Connected()) return;
  // Nobody listening: the bytes stay in the input buffer for ReadStr, as in the device.
  if (polling_ || (!OnRxChar && packets_.empty())) return;
  std::string bytes = serial_->Device()->readAll().toStdString();
  if (bytes.empty()) return;
  Deliver(bytes);
  // Bytes that came while the handlers ran (a handler that waits for the operator) raise no
  // second readyRead: they are delivered next, from the event loop.
  if (Connected() && serial_->Device()->bytesAvailable() > 0)
    QTimer::singleShot(0, this, [this] { OnReadyRead(); });
}

void TComPort::Deliver(const std::string& raw) {
  std::string bytes = raw;
  if (DiscardNull) bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
  if (bytes.empty()) return;
  const std::string text = forms::FromWin1252(bytes);
  if (OnRxChar) RunHandler([&] { OnRxChar(text); });
  // A handler may close the port or detach packets: work on a copy of the list.
  const std::vector<TComDataPacket*> packets = packets_;
  for (TComDataPacket* p : packets)
    if (std::find(packets_.begin(), packets_.end(), p) != packets_.end()) p->Feed(text);
}

void TComPort::Attach(TComDataPacket* packet) {
  if (std::find(packets_.begin(), packets_.end(), packet) == packets_.end()) packets_.push_back(packet);
}

void TComPort::Detach(TComDataPacket* packet) {
  packets_.erase(std::remove(packets_.begin(), packets_.end(), packet), packets_.end());
}

std::string TComPort::StopBitsText(TStopBits s) {
  switch (s) {
    case TStopBits::One:
      return "1";
    case TStopBits::OneAndHalf:
      return "1.5";
    case TStopBits::Two:
      return "2";
  }
  return "1";
}

std::string TComPort::ParityText(TParity p) {
  switch (p) {
    case TParity::None:
      return "None";
    case TParity::Odd:
      return "Odd";
    case TParity::Even:
      return "Even";
    case TParity::Mark:
      return "Mark";
    case TParity::Space:
      return "Space";
  }
  return "None";
}

std::string TComPort::FlowControlText(TFlowControl f) {
  switch (f) {
    case TFlowControl::None:
      return "None";
    case TFlowControl::Hardware:
      return "Hardware";
    case TFlowControl::Software:
      return "Software";
  }
  return "None";
}

namespace {

template <typename E>
bool ParseEnum(const std::string& text, std::initializer_list<E> values, std::string (*name)(E), E& out) {
  for (E v : values) {
    std::string n = name(v);
    if (n.size() == text.size() && std::equal(n.begin(), n.end(), text.begin(), [](char a, char b) {
          return std::tolower(a) == std::tolower(b);
        })) {
      out = v;
      return true;
    }
  }
  return false;
}

}  // namespace

void TComPort::StoreSettings(const std::string& iniPath) const {
  forms::TIniFile ini(iniPath);
  const std::string s = Name();
  ini.WriteString(s, "Port", port_);
  ini.WriteInteger(s, "BaudRate", BaudRate);
  ini.WriteString(s, "StopBits", StopBitsText(StopBits));
  ini.WriteInteger(s, "DataBits", DataBits);
  ini.WriteString(s, "Parity", ParityText(Parity));
  ini.WriteString(s, "FlowControl", FlowControlText(FlowControl));
}

void TComPort::LoadSettings(const std::string& iniPath) {
  forms::TIniFile ini(iniPath);
  const std::string s = Name();
  if (!ini.SectionExists(s)) return;
  port_ = ini.ReadString(s, "Port", port_);
  const int64_t baud = ini.ReadInteger(s, "BaudRate", BaudRate);
  if (baud > 0 && baud <= 4000000) BaudRate = static_cast<int>(baud);
  const int64_t bits = ini.ReadInteger(s, "DataBits", DataBits);
  if (bits >= 5 && bits <= 8) DataBits = static_cast<int>(bits);
  ParseEnum(ini.ReadString(s, "StopBits", ""), {TStopBits::One, TStopBits::OneAndHalf, TStopBits::Two},
            &TComPort::StopBitsText, StopBits);
  ParseEnum(ini.ReadString(s, "Parity", ""),
            {TParity::None, TParity::Odd, TParity::Even, TParity::Mark, TParity::Space},
            &TComPort::ParityText, Parity);
  ParseEnum(ini.ReadString(s, "FlowControl", ""),
            {TFlowControl::None, TFlowControl::Hardware, TFlowControl::Software}, &TComPort::FlowControlText,
            FlowControl);
}

bool TComPort::ShowSetupDialog(QWidget* parent) {
  forms::TForm dlg(parent);
  dlg.setObjectName("TComPortSetupDialog");
  dlg.SetCaption("Configuração da porta serial");
  auto* layout = new QFormLayout(&dlg);
  auto combo = [&](const char* name, const char* label, const QStringList& items, const QString& current) {
    auto* c = new QComboBox(&dlg);
    c->setObjectName(name);
    c->addItems(items);
    c->setCurrentText(current);
    layout->addRow(label, c);
    return c;
  };
  QStringList ports;
  for (int i = 1; i <= 20; ++i) ports << QString("COM%1").arg(i);
  if (!ports.contains(QString::fromStdString(port_))) ports.prepend(QString::fromStdString(port_));
  auto* cbPort = combo("cbPorta", "Porta", ports, QString::fromStdString(port_));
  auto* cbBaud = combo("cbVelocidade", "Velocidade",
                       {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400",
                        "56000", "57600", "115200", "128000", "256000"},
                       QString::number(BaudRate));
  auto* cbBits = combo("cbBitsDados", "Bits de dados", {"5", "6", "7", "8"}, QString::number(DataBits));
  auto* cbStop = combo("cbBitsParada", "Bits de parada", {"1", "1.5", "2"},
                       QString::fromStdString(StopBitsText(StopBits)));
  auto* cbParity = combo("cbParidade", "Paridade", {"None", "Odd", "Even", "Mark", "Space"},
                         QString::fromStdString(ParityText(Parity)));
  auto* cbFlow = combo("cbControleFluxo", "Controle de fluxo", {"None", "Hardware", "Software"},
                       QString::fromStdString(FlowControlText(FlowControl)));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  buttons->setObjectName("buttons");
  layout->addRow(buttons);
  dlg.SetButtonModalResult(buttons->button(QDialogButtonBox::Ok), forms::mrOk);
  dlg.SetButtonModalResult(buttons->button(QDialogButtonBox::Cancel), forms::mrCancel);
  if (dlg.ShowModal() != forms::mrOk) return false;
  port_ = cbPort->currentText().toStdString();
  BaudRate = cbBaud->currentText().toInt();
  DataBits = cbBits->currentText().toInt();
  ParseEnum(cbStop->currentText().toStdString(), {TStopBits::One, TStopBits::OneAndHalf, TStopBits::Two},
            &TComPort::StopBitsText, StopBits);
  ParseEnum(cbParity->currentText().toStdString(),
            {TParity::None, TParity::Odd, TParity::Even, TParity::Mark, TParity::Space},
            &TComPort::ParityText, Parity);
  ParseEnum(cbFlow->currentText().toStdString(),
            {TFlowControl::None, TFlowControl::Hardware, TFlowControl::Software}, &TComPort::FlowControlText,
            FlowControl);
  if (Connected()) ApplySettings();
  return true;
}

// ---------------------------------------------------------------------------------------------
// TComDataPacket

namespace {
// What a splitter holds while it waits for a stop string that never comes.
constexpr size_t kMaxPacketBuffer = 64 * 1024;
}  // namespace

TComDataPacket::TComDataPacket(const std::string& name, QObject* parent) : QObject(parent) {
  setObjectName(QString::fromStdString(name));
}

TComDataPacket::~TComDataPacket() {
  if (port_) port_->Detach(this);
}

void TComDataPacket::SetComPort(TComPort* port) {
  if (port_ == port) return;
  if (port_) port_->Detach(this);
  port_ = port;
  buffer_.clear();
  if (port_) port_->Attach(this);
}

void TComDataPacket::Emit(const std::string& packet) {
  if (OnPacket) RunHandler([&] { OnPacket(packet); });
}

void TComDataPacket::Feed(const std::string& text) {
  buffer_ += text;
  for (;;) {
    size_t body = 0;  // where the packet's text starts (after the start string)
    if (!StartString.empty()) {
      const size_t p = buffer_.find(StartString);
      if (p == std::string::npos) {
        // Keep what could be the beginning of a start string.
        const size_t keep = std::min(buffer_.size(), StartString.size() - 1);
        buffer_.erase(0, buffer_.size() - keep);
        return;
      }
      buffer_.erase(0, p);
      body = StartString.size();
    }
    std::string packet;
    if (!StopString.empty()) {
      const size_t q = buffer_.find(StopString, body);
      if (q != std::string::npos) {
        packet = IncludeStrings ? buffer_.substr(0, q + StopString.size()) : buffer_.substr(body, q - body);
        buffer_.erase(0, q + StopString.size());
      } else if (Size > 0 && buffer_.size() - body >= static_cast<size_t>(Size)) {
        packet = IncludeStrings ? buffer_.substr(0, body + Size) : buffer_.substr(body, Size);
        buffer_.erase(0, body + Size);
      } else {
        if (buffer_.size() > kMaxPacketBuffer) buffer_.clear();
        return;
      }
    } else if (Size > 0) {
      if (buffer_.size() - body < static_cast<size_t>(Size)) return;
      packet = IncludeStrings ? buffer_.substr(0, body + Size) : buffer_.substr(body, Size);
      buffer_.erase(0, body + Size);
    } else if (!StartString.empty()) {
      // Start string alone: a packet runs up to the next start string.
      const size_t next = buffer_.find(StartString, body);
      if (next == std::string::npos) {
        if (buffer_.size() > kMaxPacketBuffer) buffer_.clear();
        return;
      }
      packet = IncludeStrings ? buffer_.substr(0, next) : buffer_.substr(body, next - body);
      buffer_.erase(0, next);
    } else {
      packet.swap(buffer_);
      buffer_.clear();
      if (packet.empty()) return;
    }
    Emit(packet);
    if (buffer_.empty()) return;
  }
}

}  // namespace devices
