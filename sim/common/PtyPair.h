#pragma once
// A pair of linked pseudo-terminals made by socat: what is written on one end is read on the
// other, as over a null-modem cable.
//
//   sim::PtyPair pair(folder);   // links folder/ttyA and folder/ttyB; throws when socat fails
//   pair.A(), pair.B()           // the link paths
// The folder may hold any character: socat gets the paths escaped. The socat process ends with
// the object, or with the process that made it (however that one ends).
#include <sys/types.h>
#include <string>

namespace sim {

class PtyPair {
 public:
  explicit PtyPair(const std::string& folder, const std::string& nameA = "ttyA",
                   const std::string& nameB = "ttyB");
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& A() const { return a_; }
  const std::string& B() const { return b_; }

 private:
  std::string a_, b_;
  pid_t pid_ = -1;
};

}  // namespace sim
