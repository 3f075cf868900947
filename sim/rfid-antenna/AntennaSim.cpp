#include "AntennaSim.h"

namespace sim {

AntennaSim::AntennaSim(std::string delimiter) : delimiter_(std::move(delimiter)) {}

AntennaSim::~AntennaSim() {
  Stop();
}

int AntennaSim::Start(int port) {
  const int listening = server_.Listen(port);
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return listening;
}

void AntennaSim::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  server_.Close();
}

void AntennaSim::SendTag(const std::string& tag) {
  SendRaw(delimiter_ + tag + delimiter_);
}

void AntennaSim::SendRaw(const std::string& text) {
  server_.Send(text);
}

void AntennaSim::DropClients() {
  server_.DropClients();
}

int AntennaSim::Clients() const {
  return server_.Clients();
}

int AntennaSim::Accepted() const {
  return server_.Accepted();
}

std::string AntennaSim::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

void AntennaSim::Run() {
  while (!stop_)
    server_.Poll(5, [this](const std::string& data) {
      std::lock_guard<std::mutex> lock(mutex_);
      text_ += data;
    });
}

}  // namespace sim
