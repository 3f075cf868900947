#pragma once
// What label batches told the operator when a printer stopped: each message of a batch that was
// interrupted names how many of its labels were not printed.
#include <regex>
#include <string>
#include <vector>

namespace testsupport {

struct LabelsTold {
  int notPrinted = 0;  // the labels the messages name as not printed
  // Batches that stopped on the printer's time-out: the label they were sending when it stopped
  // may still reach the printer whole afterwards (it is never cut), and stays owed.
  int timedOut = 0;
  std::vector<std::string> others;  // messages that are not a batch's interruption
};

inline LabelsTold Told(const std::vector<std::string>& messages) {
  static const std::regex interrupted(
      "Impressão de etiquetas interrompida!\r[^\r]*\r([0-9]+) etiqueta\\(s\\) deste lote não foram "
      "impressas\\.(\r.*)?");
  LabelsTold told;
  for (const auto& m : messages) {
    std::smatch match;
    if (!std::regex_match(m, match, interrupted)) {
      told.others.push_back(m);
      continue;
    }
    told.notPrinted += std::stoi(match[1]);
    if (m.find(" não recebeu dados em ") != std::string::npos) ++told.timedOut;
  }
  return told;
}

}  // namespace testsupport
