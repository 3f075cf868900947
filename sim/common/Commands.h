#pragma once
// The commands a simulator takes on standard input while it runs: one a line, each answered on
// standard output by one line ("ok", "error: ...").
#include <functional>
#include <string>

namespace sim {

// Reads standard input on a thread of its own for as long as the process runs: each line (without
// its line end) goes to `answer`, and what that returns is written on standard output as one line
// once it returned. End of input changes nothing.
void AnswerCommands(std::function<std::string(const std::string& line)> answer);

}  // namespace sim
