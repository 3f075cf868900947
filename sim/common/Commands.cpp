#include "Commands.h"

#include <cstdio>
#include <thread>
#include <utility>

namespace sim {

void AnswerCommands(std::function<std::string(const std::string& line)> answer) {
  std::thread([answer = std::move(answer)] {
    std::string line;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string said = answer(line);
      line.clear();
      std::printf("%s\n", said.c_str());
      std::fflush(stdout);
    }
  }).detach();
}

}  // namespace sim
