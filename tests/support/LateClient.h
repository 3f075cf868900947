#pragma once
// A client held back at one step of a connection until the peer's reset has arrived, so that a
// test, not the scheduler, decides which comes first: the client's next step or the reset of a
// server that ended the connection. A program that links it (kb_test_tls) takes over connect,
// getpeername, send and recv for the whole process; they only wait on the one connection a
// LateClient names and behave as the C library's everywhere else.
namespace testsupport {

class LateClient {
 public:
  enum class Step {
    Lookup,   // the peer address lookup the HTTP library makes once the TLS handshake is done
    Request,  // the first bytes of the request, after that lookup
    Reply,    // the first read of the reply, after the request went out
  };

  // Holds the next connection to the port (on loopback) back at the step. One at a time.
  LateClient(int port, Step step);
  ~LateClient();
  LateClient(const LateClient&) = delete;
  LateClient& operator=(const LateClient&) = delete;

  // The connection reached the step and waited there until its reset arrived.
  bool HeldUntilReset() const;
  // Waits until the request's first bytes went out on the connection (for a peer that must not
  // end the connection before); false when they never did within a minute.
  bool WaitForRequest() const;
};

}  // namespace testsupport
