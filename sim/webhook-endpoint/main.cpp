// webhook-endpoint: a webhook peer on loopback.
//
//   webhook-endpoint [--host H] [--port N] [--auth USER[:PASSWORD]] [--tls CERT KEY]
//                    [--script FILE] [--reply "STATUS DELAY_MS BODY"]... [--record FILE]
//                    [--control] [--refuse-duplicates]
//
// Prints the port it listens on as the first line of standard output (--port 0, the default,
// takes a free one), then records each request as one line of JSON (method, path, headers,
// body; the secret of an Authorization header is never written) to --record FILE (appended to:
// a regular file or a new one, anything else at the path is refused) or to standard output.
// Replies come from the script lines in order (a regular FILE, of at most 1 MiB, of
// "STATUS DELAY_MS BODY" lines, '#' starts a comment, and --reply options after them); the last
// one then answers every further request. Without a script: 200 {"status":"OK","message":"Recebido"}.
// A line may also be one of the words accept [DELAY_MS], refuse [MESSAGE], unavailable (503),
// slow DELAY_MS, hang (no reply until released), cut BYTES, cut-chunked BYTES and cut-close BYTES
// (the accept reply cut short), bad-gateway (502) and gateway-timeout (504); close, reset and
// late take the call and then close the connection without a byte of reply, reset it once the
// request is read, or answer only after the client has given up and closed it.
// --refuse-duplicates refuses a document whose "id_integracao" repeats the operation last taken
// for it ("recebimento ID ja cadastrado"), as a service that keeps what it took.
// --control reads commands from standard input, one a line: "reply LINE" queues a reply,
// "default LINE" sets the reply after the queue, "release LINE" answers the requests held now
// with LINE. End of input ends the commands, not the program. With --record FILE each command
// is answered on standard output with a line "ok" once it took effect (or "error" when it was
// refused), so that a driver knows the reply is queued before its request goes out.
// --auth USER alone takes the password from the environment variable WEBHOOK_ENDPOINT_PASSWORD,
// which keeps it off the command line. Runs until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Arguments.h"
#include "common/RecordFile.h"
#include "webhook-endpoint/WebhookEndpoint.h"

namespace {

// A script is a few reply lines: 1 MiB is far more than one needs.
constexpr size_t kMaxScript = 1024 * 1024;

int Usage() {
  std::cerr
      << "usage: webhook-endpoint [--host H] [--port N] [--auth USER[:PASSWORD]] [--tls CERT KEY]\n"
         "                        [--script FILE] [--reply \"STATUS DELAY_MS BODY\"]... [--record FILE]\n"
         "                        [--control] [--refuse-duplicates]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sim::WebhookEndpoint::Options options;
  std::vector<sim::ScriptedReply> replies;
  std::string recordFile;
  bool control = false;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      auto next = [&]() -> std::string {
        if (i + 1 >= argc) throw std::runtime_error("missing value after " + a);
        return argv[++i];
      };
      if (a == "--host") {
        options.host = next();
      } else if (a == "--port") {
        options.port = sim::Port(a, next());
      } else if (a == "--auth") {
        std::string v = next();
        size_t colon = v.find(':');
        options.user = v.substr(0, colon);
        if (colon != std::string::npos) {
          options.password = v.substr(colon + 1);
        } else {
          const char* env = std::getenv("WEBHOOK_ENDPOINT_PASSWORD");
          if (!env) throw std::runtime_error("--auth USER needs WEBHOOK_ENDPOINT_PASSWORD");
          options.password = env;
        }
      } else if (a == "--tls") {
        options.certFile = next();
        options.keyFile = next();
      } else if (a == "--script") {
        std::istringstream in(sim::RegularFileText(a, next(), kMaxScript));
        std::string line;
        while (std::getline(in, line)) {
          if (!line.empty() && line.back() == '\r') line.pop_back();
          if (line.empty() || line[0] == '#') continue;
          replies.push_back(sim::ScriptedReply::FromLine(line));
        }
      } else if (a == "--reply") {
        replies.push_back(sim::ScriptedReply::FromLine(next()));
      } else if (a == "--record") {
        recordFile = next();
        sim::CheckRecordPath(recordFile, a);
      } else if (a == "--control") {
        control = true;
      } else if (a == "--refuse-duplicates") {
        options.refuseDuplicates = true;
      } else {
        return Usage();
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "webhook-endpoint: " << e.what() << "\n";
    return Usage();
  }

  std::unique_ptr<sim::RecordFile> file;
  if (!recordFile.empty()) {
    try {
      file = std::make_unique<sim::RecordFile>(recordFile);
    } catch (const std::exception& e) {
      std::cerr << "webhook-endpoint: --record: " << e.what() << "\n";
      return 1;
    }
  }

  // Signals are taken by sigwait below; the server threads inherit the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  sim::WebhookEndpoint endpoint(options);
  for (size_t i = 0; i < replies.size(); ++i) {
    if (i + 1 == replies.size())
      endpoint.SetDefaultReply(replies[i]);
    else
      endpoint.Enqueue(replies[i]);
  }
  std::mutex outMutex;
  endpoint.SetRecorder([&](const sim::RecordedRequest& r) {
    std::lock_guard<std::mutex> lock(outMutex);
    if (!file)
      std::cout << r.ToJsonLine() << std::endl;
    else if (!file->Write(r.ToJsonLine() + "\n"))
      std::cerr << "webhook-endpoint: cannot write " << recordFile << ": a request not recorded\n";
  });
  try {
    int port = endpoint.Start();
    std::lock_guard<std::mutex> lock(outMutex);
    std::cout << port << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "webhook-endpoint: " << e.what() << "\n";
    return 1;
  }
  // Commands on standard input, read on a thread of their own until the input ends.
  std::thread commands;
  if (control) {
    const bool acknowledge = !recordFile.empty();
    commands = std::thread([&endpoint, &outMutex, acknowledge] {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t blank = line.find(' ');
        const std::string command = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (command.empty()) continue;
        bool done = true;
        try {
          if (command == "reply") {
            endpoint.Enqueue(sim::ScriptedReply::FromLine(rest));
          } else if (command == "default") {
            endpoint.SetDefaultReply(sim::ScriptedReply::FromLine(rest));
          } else if (command == "release") {
            endpoint.Release(sim::ScriptedReply::FromLine(rest));
          } else {
            done = false;
            std::cerr << "webhook-endpoint: unknown command " << command << "\n";
          }
        } catch (const std::exception& e) {
          done = false;
          std::cerr << "webhook-endpoint: " << e.what() << "\n";
        }
        if (acknowledge) {
          std::lock_guard<std::mutex> lock(outMutex);
          std::cout << (done ? "ok" : "error") << std::endl;
        }
      }
    });
    commands.detach();
  }
  int sig = 0;
  sigwait(&signals, &sig);
  endpoint.Stop();
  if (control) {
    // The command thread may still be reading: leave without running destructors under it.
    std::cout.flush();
    _exit(0);
  }
  return 0;
}
