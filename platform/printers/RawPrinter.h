#pragma once
// Raw output to a printer or port name: the bytes reach the device, the TCP printer, the CUPS
// queue (as a raw job) or the spool file unchanged.
//
// The steps mirror a spooler's: Open reaches the target (opens the device or file, connects the
// socket, reaches the CUPS server), StartDocument creates the job, Write sends bytes, EndDocument
// schedules the job, Close lets the target go. Each step reports failure by its result, with
// ErrorCode (errno or the IPP status) and ErrorText; a CUPS job that is started and not ended is
// cancelled by Close.
#include <string>

#include "printers/Printers.h"

typedef struct _http_s http_t;

namespace printers {

class RawPrinter {
 public:
  RawPrinter() = default;
  RawPrinter(const RawPrinter&) = delete;
  RawPrinter& operator=(const RawPrinter&) = delete;
  ~RawPrinter();

  bool Open(const std::string& name);
  // Data type "RAW" sends the bytes untouched; any other is handed to CUPS as plain text.
  bool StartDocument(const std::string& title, const std::string& dataType = "RAW");
  bool StartPage();
  bool Write(const std::string& bytes);
  bool EndPage();
  bool EndDocument();
  bool Close();

  bool IsOpen() const { return open_; }
  int JobId() const { return jobId_; }
  int ErrorCode() const { return errorCode_; }
  const std::string& ErrorText() const { return errorText_; }

 private:
  bool Fail(int code, const std::string& text);
  bool FailErrno(const std::string& what);
  bool FailCups(const std::string& what);

  std::string name_;
  Target target_;
  bool open_ = false;
  bool inDocument_ = false;
  int fd_ = -1;
  http_t* http_ = nullptr;
  int jobId_ = 0;
  int errorCode_ = 0;
  std::string errorText_;
};

// One raw document to a name; Error with the failing step's text and code.
void SendRaw(const std::string& name, const std::string& bytes,
             const std::string& title = "Spooler Document Name");
// A file's bytes as one raw job: 0 when scheduled, else the error code (errno or IPP status).
int SpoolFile(const std::string& name, const std::string& path,
              const std::string& title = "Spooler Document Name");

}  // namespace printers
