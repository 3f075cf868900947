// The simulators as a test or the demo starts them: a wrong value on the command line is refused
// with a message naming the option and a non-zero exit, never run as some other value; the
// scale writes only to a terminal and the label printer records only into a folder it can write.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "PtyPair.h"
#include "support/TestPaths.h"

namespace {

struct Ended {
  int exitCode = -1;
  std::string out, err;
};

QString Program(const char* name) {
  return QString(KB_BINARY_DIR) + "/bin/" + name;
}

// Runs a program that is expected to end by itself.
Ended RunToEnd(const char* program, const QStringList& args) {
  QProcess p;
  p.start(Program(program), args);
  Ended r;
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished(60000);
    r.err = "did not end";
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

// A program that runs until it is told to stop.
class Running {
 public:
  Running(const char* program, const QStringList& args) {
    process.start(Program(program), args);
    EXPECT_TRUE(process.waitForStarted(120000));
  }
  ~Running() {
    if (process.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
      process.waitForFinished(60000);
    }
  }
  std::string FirstLine() {
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return process.canReadLine() || process.waitForReadyRead(10); }, 120000));
    return process.readLine().trimmed().toStdString();
  }
  // Writes a command to the program's standard input and returns the line it answers.
  std::string Answer(const char* command) {
    process.write(command);
    return FirstLine();
  }
  int Stop() {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    EXPECT_TRUE(process.waitForFinished(120000));
    return process.exitCode();
  }
  // Waits until what the program wrote on its standard error (kept in `said`) holds `text`.
  bool Says(const std::string& text) {
    return QTest::qWaitFor(
        [&] {
          process.waitForReadyRead(10);
          said += process.readAllStandardError().toStdString();
          return said.find(text) != std::string::npos;
        },
        120000);
  }
  QProcess process;
  std::string said;
};

// One connection to the network label printer on `port`: the bytes, then the sender's side closed.
void SendToPrinter(int port, const QByteArray& bytes) {
  QTcpSocket s;
  s.connectToHost("127.0.0.1", static_cast<quint16>(port));
  ASSERT_TRUE(s.waitForConnected(120000));
  s.write(bytes);
  ASSERT_TRUE(s.waitForBytesWritten(120000));
  s.disconnectFromHost();
}

TEST(SimPrograms, RefuseValuesThatAreNotWholeNumbersOfTheirRange) {
  struct Case {
    const char* program;
    QStringList args;
    const char* says;
  } cases[] = {
      {"kb-sim-scale", {"--tcp", "70000"}, "--tcp: '70000' is not a whole number from 0 to 65535"},
      {"kb-sim-scale", {"--tcp", "abc"}, "--tcp: 'abc'"},
      {"kb-sim-scale", {"--tcp", "80x"}, "--tcp: '80x'"},
      {"kb-sim-scale", {"--tcp", ""}, "--tcp: ''"},
      {"kb-sim-scale", {"--tcp", "0", "--weights", "abc"}, "--weights: 'abc' is not a number"},
      {"kb-sim-scale", {"--tcp", "0", "--weights", "10.5,1e3"}, "--weights: '1e3'"},
      {"kb-sim-scale", {"--tcp", "0", "--weights", "10.5,"}, "--weights: '10.5,' has an empty weight"},
      {"kb-sim-scale", {"--tcp", "0", "--weights", "9999999"}, "--weights: '9999999'"},
      {"kb-sim-scale",
       {"--tcp", "0", "--weights", "#0"},
       "--weights: '#0' is not '#' and pairs of hexadecimal"},
      {"kb-sim-scale", {"--tcp", "0", "--weights", "1,#"}, "--weights: '#' is not '#' and pairs"},
      {"kb-sim-scale", {"--tcp", "0", "--weights", "#0g"}, "--weights: '#0g'"},
      {"kb-sim-scale", {"--tcp", "0", "--interval", "-5"}, "--interval: '-5' is not a whole number from 1"},
      {"kb-sim-scale", {"--tcp", "0", "--format", "bogus"}, "--format: 'bogus' is not a format"},
      {"kb-sim-scale",
       {"--tcp", "0", "--decimals", "99"},
       "--decimals: '99' is not a whole number from 0 to 6"},
      {"kb-sim-scale", {"--tcp", "0", "--width", "-3"}, "--width: '-3'"},
      {"kb-sim-scale", {"--tcp", "0", "--corrupt", "2x"}, "--corrupt: '2x'"},
      {"kb-sim-scale", {"--tcp", "0", "--request", "PQ"}, "--request: 'PQ' is not one character"},
      {"kb-sim-scale", {"--tcp"}, "--tcp needs a value"},
      {"kb-sim-rfid-antenna", {"--port", "abc"}, "--port: 'abc' is not a whole number from 0 to 65535"},
      {"kb-sim-rfid-antenna", {"--port", "70000"}, "--port: '70000'"},
      {"webhook-endpoint", {"--port", "70000"}, "--port: '70000' is not a whole number from 0 to 65535"},
      {"webhook-endpoint", {"--port", "abc"}, "--port: 'abc'"},
      {"webhook-endpoint", {"--reply", "2OO 0 {}"}, "bad reply line"},
      {"webhook-endpoint", {"--reply", "200 -1 {}"}, "DELAY_MS: '-1'"},
      {"kb-sim-pix-psp", {"--port", "abc"}, "--port: 'abc' is not a whole number from 0 to 65535"},
      {"kb-sim-pix-psp", {"--expires-in", "1h"}, "--expires-in: '1h'"},
      {"kb-sim-label-printer", {"--port", "-1"}, "--port: '-1'"},
      {"kb-sim-label-printer", {"--reset-every", "0"}, "--reset-every: '0'"},
      {"kb-sim-label-printer", {"--reset-every", "4", "--reset-after", "2OO"}, "--reset-after: '2OO'"},
  };
  for (const Case& c : cases) {
    const Ended r = RunToEnd(c.program, c.args);
    const std::string what = std::string(c.program) + " " + c.args.join(' ').toStdString();
    EXPECT_EQ(r.exitCode, 2) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
    EXPECT_EQ(r.out, "") << what << ": nothing may start";
  }
}

// The scale writes its frames to a terminal only: a regular file (or a device that is no
// terminal) is refused before it is opened and keeps its bytes; a pseudo-terminal's own /dev/pts
// path takes the frames.
TEST(SimPrograms, TheScaleWritesOnlyToATerminal) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("sistema.conf").toStdString();
  std::ofstream(file) << "conteudo\n";
  for (const std::string& path : {file, std::string("/dev/null"), dir.path().toStdString()}) {
    const Ended r = RunToEnd("kb-sim-scale", {"--serial", QString::fromStdString(path), "--interval", "1"});
    EXPECT_EQ(r.exitCode, 1) << path << ": " << r.err;
    EXPECT_NE(r.err.find(path + " is not a terminal"), std::string::npos) << r.err;
  }
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "conteudo\n");

  sim::PtyPair pair(dir.path().toStdString());
  const std::string device = std::filesystem::canonical(pair.B()).string();
  ASSERT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
  Running scale("kb-sim-scale",
                {"--serial", QString::fromStdString(device), "--weights", "12.5", "--interval", "20"});
  EXPECT_EQ(scale.FirstLine(), "serial " + device);
  const int fd = ::open(pair.A().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::string got;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        char c;
        while (::read(fd, &c, 1) == 1) got += c;
        return got.find("\x02 012500\r\n") != std::string::npos;
      },
      120000))
      << got;
  ::close(fd);
  EXPECT_EQ(scale.Stop(), 0);
}

// The endpoint's script is a regular file of at most 1 MiB: a folder, an endless device, a FIFO
// without a writer and a larger file are refused at start, with the option and the path named.
TEST(SimPrograms, TheWebhookEndpointReadsItsScriptOnlyFromABoundedRegularFile) {
  QTemporaryDir dir;
  const std::string fifo = dir.filePath("roteiro.fifo").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = dir.filePath("grande.txt").toStdString();
  std::ofstream(large) << std::string(1024 * 1024 + 1, '#');
  const struct {
    std::string path;
    std::string says;
  } cases[] = {
      {dir.path().toStdString(), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {fifo, "is not a regular file"},
      {large, "is larger than 1048576 bytes"},
      {dir.filePath("nao-existe").toStdString(), "cannot read"},
  };
  for (const auto& c : cases) {
    const Ended r = RunToEnd("webhook-endpoint", {"--script", QString::fromStdString(c.path)});
    EXPECT_EQ(r.exitCode, 2) << c.path << ": " << r.err;
    EXPECT_NE(r.err.find("--script: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.path << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.path << ": nothing may start";
  }
}

// The scale's --pty folder may hold any character: socat's own (a comma starts an option) stay
// part of the path, so the links are made in that folder and no option of the name is applied.
TEST(SimPrograms, TheScaleMakesItsPseudoTerminalsInTheFolderGivenWhateverItsName) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("balanca,mode=0666:b!!c (d)[e]{f}\"g'h\\i");
  ASSERT_TRUE(QDir().mkpath(folder));
  Running scale("kb-sim-scale", {"--pty", folder, "--weights", "7.25", "--interval", "20"});
  const std::string a = (folder + "/ttyA").toStdString();
  EXPECT_EQ(scale.FirstLine(), "serial " + a);
  ASSERT_TRUE(std::filesystem::is_symlink(a));
  ASSERT_TRUE(std::filesystem::is_symlink((folder + "/ttyB").toStdString()));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{QDir(folder).dirName()});
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0777, 0666u);
  const int fd = ::open(a.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::string got;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        char c;
        while (::read(fd, &c, 1) == 1) got += c;
        return got.find("007250") != std::string::npos;
      },
      120000))
      << got;
  ::close(fd);
  EXPECT_EQ(scale.Stop(), 0);
}

// A running scale is told what it shows next: "load" replaces its sequence (raw bytes and silence
// among the weights), "wait" answers once the sequence's last reading went out; a wrong load is
// refused and the scale goes on as it was.
TEST(SimPrograms, TheScaleShowsWhatItIsToldWhileItRuns) {
  Running scale("kb-sim-scale", {"--tcp", "0", "--weights", "0", "--interval", "5"});
  const std::string first = scale.FirstLine();
  const int port = QString::fromStdString(first).section(':', -1).toInt();
  ASSERT_GT(port, 0) << first;
  QTcpSocket client;
  client.connectToHost("127.0.0.1", static_cast<quint16>(port));
  ASSERT_TRUE(client.waitForConnected(120000));
  EXPECT_EQ(scale.Answer("load 12.5u,#4142,_,_,12.5,0.25\n"), "ok");
  EXPECT_EQ(scale.Answer("wait\n"), "ok");
  EXPECT_EQ(scale.Answer("load 3,#4\n"), "error: --weights: '#4' is not '#' and pairs of hexadecimal digits");
  EXPECT_EQ(scale.Answer("lift\n"), "error: unknown command");
  QByteArray got;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        client.waitForReadyRead(10);
        got += client.readAll();
        return got.count("\x02 000250\r\n") >= 2;
      },
      120000));
  // In order: the unstable box, the raw bytes, the settled box, then the last reading repeated
  // (the refused load changed nothing).
  const qsizetype box = got.indexOf("\x02M012500\r\n");
  ASSERT_GE(box, 0) << got.toStdString();
  EXPECT_EQ(got.mid(box).left(32), QByteArray("\x02M012500\r\nAB\x02 012500\r\n\x02 000250\r\n"));
  const QByteArray depois = got.mid(got.indexOf("\x02 000250\r\n"));
  EXPECT_FALSE(depois.contains("012500") || depois.contains("AB") || depois.contains("000003"))
      << got.toStdString();
  EXPECT_EQ(scale.Stop(), 0);
}

// The serial label printer makes its own line and records what it reads; told "stop" it holds the
// line as a printer in a paper change does (a write to it is refused at once, nothing is read),
// told "go" it takes data again.
TEST(SimPrograms, TheSerialLabelPrinterHoldsItsLineWhenStoppedAndTakesDataAgain) {
  QTemporaryDir dir;
  Running printer("kb-sim-label-printer", {"--pty", "--record", dir.path()});
  const QString first = QString::fromStdString(printer.FirstLine());
  ASSERT_TRUE(first.startsWith("serial /dev/pts/")) << first.toStdString();
  const std::string line = first.mid(7).toStdString();
  const int fd = open(line.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  const QString record = dir.filePath("serial.prn");
  const auto recorded = [&] {
    QFile f(record);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  };
  ASSERT_EQ(write(fd, "^XA1^XZ", 7), 7);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorded() == "^XA1^XZ"; }, 120000)) << recorded();
  EXPECT_EQ(printer.Answer("stop\n"), "ok");
  errno = 0;
  EXPECT_EQ(write(fd, "^XA2^XZ", 7), -1) << "the held line takes nothing";
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(printer.Answer("pause\n"), "error: unknown command");
  EXPECT_EQ(printer.Answer("go\n"), "ok");
  ASSERT_EQ(write(fd, "^XA2^XZ", 7), 7);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorded() == "^XA1^XZ^XA2^XZ"; }, 120000)) << recorded();
  // A stall holds the line for the time it is told, then lets it go by itself.
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(printer.Answer("stall 1500\n"), "ok");
  errno = 0;
  EXPECT_EQ(write(fd, "^XA3^XZ", 7), -1) << "the stalled line takes nothing";
  EXPECT_EQ(errno, EAGAIN);
  ASSERT_TRUE(QTest::qWaitFor([&] { return write(fd, "^XA3^XZ", 7) == 7; }, 120000));
  EXPECT_GE(clock.elapsed(), 1500);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorded() == "^XA1^XZ^XA2^XZ^XA3^XZ"; }, 120000)) << recorded();
  close(fd);
  EXPECT_EQ(printer.Stop(), 0);
}

// The barcode reader makes its own line and sends each read it is told, as many times in a row as
// told, each ended by CR LF (or the end it was given); what is no read is refused.
TEST(SimPrograms, TheBarcodeReaderSendsEachReadAsManyTimesAsItIsTold) {
  QTemporaryDir dir;
  EXPECT_EQ(RunToEnd("kb-sim-barcode-reader", {"--pty", dir.path(), "--end", "0d0"}).exitCode, 2);
  Running reader("kb-sim-barcode-reader", {"--pty", dir.path()});
  const QString first = QString::fromStdString(reader.FirstLine());
  ASSERT_TRUE(first.startsWith("serial ")) << first.toStdString();
  const int fd = open(first.mid(7).toStdString().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios raw{};  // as a station's serial port reads it
  ASSERT_EQ(tcgetattr(fd, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &raw), 0);
  EXPECT_EQ(reader.Answer("read 0000002178912345\n"), "ok");
  EXPECT_EQ(reader.Answer("read 123 3\n"), "ok");
  EXPECT_EQ(reader.Answer("read 123 0\n"), "error: read: '0' is not a whole number from 1 to 100");
  EXPECT_EQ(reader.Answer("read \n"), "error: read needs a code");
  EXPECT_EQ(reader.Answer("scan 123\n"), "error: unknown command");
  std::string got;
  const std::string expected = "0000002178912345\r\n123\r\n123\r\n123\r\n";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
        return got.size() >= expected.size();
      },
      120000));
  EXPECT_EQ(got, expected);
  close(fd);
  EXPECT_EQ(reader.Stop(), 0);
}

// The RFID antenna told "tag TAG N" sends the read of TAG N times in a row to its station, and
// says how many stations connected since it started ("accepted"), a station gone included; a
// count that is no whole number from 1 is refused; a line of its own is still one read.
TEST(SimPrograms, TheRfidAntennaSendsEachTagAsManyTimesAsItIsToldAndCountsItsStations) {
  Running antenna("kb-sim-rfid-antenna", {"--port", "0"});
  const std::string first = antenna.FirstLine();
  const int port = std::stoi(first.substr(first.rfind(':') + 1));
  EXPECT_EQ(antenna.Answer("accepted\n"), "accepted 0");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int gone = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(gone, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return antenna.Answer("accepted\n") == "accepted 1"; }, 120000));
  close(gone);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return antenna.Answer("accepted\n") == "accepted 2"; }, 120000));
  EXPECT_EQ(antenna.Answer("tag E2801170000011 3\n"), "ok");
  EXPECT_EQ(antenna.Answer("tag E2801170000012\n"), "ok");
  EXPECT_EQ(antenna.Answer("tag E2801170000013 0\n"), "error: tag TAG N, N a whole number from 1");
  EXPECT_EQ(antenna.Answer("tag E2801170000013 x\n"), "error: tag TAG N, N a whole number from 1");
  antenna.process.write("E2801170000014\n");
  std::string got;
  const std::string expected =
      "#E2801170000011##E2801170000011##E2801170000011##E2801170000012##E2801170000014#";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        pollfd p{fd, POLLIN, 0};
        char buffer[256];
        const ssize_t n = poll(&p, 1, 10) > 0 ? read(fd, buffer, sizeof buffer) : 0;
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
        return got.size() >= expected.size();
      },
      120000));
  EXPECT_EQ(got, expected);
  close(fd);
  // The end of its input ends it.
  antenna.process.closeWriteChannel();
  EXPECT_TRUE(antenna.process.waitForFinished(120000));
  EXPECT_EQ(antenna.process.exitCode(), 0);
}

// The network label printer told "stall MS" reads nothing for that long and then reads on by
// itself: a label sent meanwhile is recorded whole only after the stall, and its sender sees the
// printer's orderly close only then; "stop" holds it until "go"; a stall that is no whole number
// of its range is refused.
TEST(SimPrograms, TheNetworkLabelPrinterStallsForTheTimeItIsToldThenReadsOn) {
  QTemporaryDir dir;
  Running printer("kb-sim-label-printer", {"--port", "0", "--record", dir.path()});
  const int port = std::stoi(printer.FirstLine());
  EXPECT_EQ(printer.Answer("stall x\n"), "error: unknown command");
  EXPECT_EQ(printer.Answer("stall 3600001\n"), "error: unknown command");
  EXPECT_EQ(printer.Answer("pause\n"), "error: unknown command");
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(printer.Answer("stall 2000\n"), "ok");
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(write(fd, "^XA3^XZ", 7), 7);
  ASSERT_EQ(shutdown(fd, SHUT_WR), 0);
  char c;
  EXPECT_EQ(read(fd, &c, 1), 0) << "the printer closes in order";
  EXPECT_GE(clock.elapsed(), 2000) << "once the stall is over";
  close(fd);
  // The recording is written after the close: wait for its bytes, not for the file alone.
  const auto recorded = [&] {
    QFile record(dir.filePath("connection-0001.prn"));
    return record.open(QIODevice::ReadOnly) ? record.readAll().toStdString() : std::string();
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return recorded() == "^XA3^XZ"; }, 120000)) << recorded();
  // "stop" holds it until "go", which ends a stall too.
  EXPECT_EQ(printer.Answer("stop\n"), "ok");
  EXPECT_EQ(printer.Answer("stall 10\n"), "ok");
  const int held = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(held, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(write(held, "^XA4^XZ", 7), 7);
  ASSERT_EQ(shutdown(held, SHUT_WR), 0);
  pollfd p{held, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 100), 0) << "no close while held";
  EXPECT_EQ(printer.Answer("stall 3600000\n"), "ok");
  EXPECT_EQ(printer.Answer("go\n"), "ok");
  EXPECT_EQ(read(held, &c, 1), 0) << "the printer closes in order once it goes";
  close(held);
  EXPECT_EQ(printer.Stop(), 0);
}

// The label printers' power: the network one switched off refuses connections until switched on
// (same port), and with --close-at-end resets each connection once it has the format's end; the
// serial one behind --link loses its node when unplugged and gets it back when plugged. Each
// command is answered once done, and with --labels the labels printed are recorded one a file.
TEST(SimPrograms, TheLabelPrintersAreSwitchedOffUnpluggedAndCloseAtTheFormatsEnd) {
  QTemporaryDir dir;
  const auto connect = [](int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const int error = errno;
    if (rc != 0) close(fd);
    errno = error;
    return rc == 0 ? fd : -1;
  };
  {
    Running printer("kb-sim-label-printer",
                    {"--port", "0", "--record", dir.path(), "--labels", dir.path(), "--close-at-end"});
    const int port = std::stoi(printer.FirstLine());
    EXPECT_EQ(printer.Answer("off\n"), "ok");
    errno = 0;
    EXPECT_EQ(connect(port), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
    EXPECT_EQ(printer.Answer("on\n"), "ok");
    const int fd = connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "^XA^FD1^XZ\r\n", 12), 12);
    char c;
    errno = 0;
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 120000), 1);
    EXPECT_EQ(read(fd, &c, 1), -1);
    EXPECT_EQ(errno, ECONNRESET) << "closed with the line end unread";
    close(fd);
    const auto label = [&](const QString& name) {
      QFile f(dir.filePath(name));
      return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return label("label-0001.prn") == "^XA^FD1^XZ"; }, 120000));
    EXPECT_EQ(printer.Stop(), 0);
  }
  {
    const std::string link = dir.filePath("lp0").toStdString();
    Running printer("kb-sim-label-printer",
                    {"--pty", "--record", dir.path(), "--link", QString::fromStdString(link)});
    EXPECT_EQ(printer.FirstLine(), "serial " + link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(printer.Answer("unplug\n"), "ok");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_EQ(printer.Answer("plug\n"), "ok");
    const int fd = open(link.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << "the node is back";
    if (fd >= 0) close(fd);
    EXPECT_EQ(printer.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  }
}

// The label printer records into a folder it can write, refuses a missing one or a file at
// start, and says so when a recording cannot be written later.
TEST(SimPrograms, TheLabelPrinterRecordsOnlyIntoAFolderItCanWrite) {
  QTemporaryDir dir;
  const QString file = dir.filePath("arquivo");
  QFile(file).open(QIODevice::WriteOnly);
  struct Case {
    QString folder;
    std::string says;
  } cases[] = {{dir.filePath("nao-existe"), "does not exist"}, {file, "is not a folder"}};
  for (const Case& c : cases) {
    const Ended r = RunToEnd("kb-sim-label-printer", {"--port", "0", "--record", c.folder});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("--record: '" + c.folder.toStdString() + "' " + c.says), std::string::npos) << r.err;
  }

  const QString folder = dir.filePath("etiquetas");
  ASSERT_TRUE(QDir().mkpath(folder));
  Running printer("kb-sim-label-printer", {"--port", "0", "--record", folder});
  const int port = std::stoi(printer.FirstLine());
  SendToPrinter(port, "^XA^XZ");
  const QString first = folder + "/connection-0001.prn";
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile(first).size() == 6; }, 120000));
  // The folder goes away: the next recording cannot be written, and the printer says which.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  SendToPrinter(port, "^XA^FD2^XZ");
  ASSERT_TRUE(printer.Says("cannot write " + folder.toStdString() + "/connection-0002.prn")) << printer.said;
  EXPECT_EQ(printer.Stop(), 0);
}

// What the simulators record goes to regular files only, as the system's own output files: a
// record path that names a link (to a file or to nothing), a FIFO or a folder is refused by name
// at start (nothing runs), and a printer's connection file that names one is not written (the
// printer says so and goes on), so no record writes through a link or waits on a FIFO.
TEST(SimPrograms, TheirRecordsGoToRegularFilesOnlyAndNeverThroughALink) {
  QTemporaryDir dir;
  const std::string alheio = dir.filePath("alheio.txt").toStdString();
  std::ofstream(alheio) << "de outro\n";
  const auto conteudo = [](const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const struct {
    const char* says;
    std::function<int(const std::string&)> plant;
  } kinds[] = {
      {"is a symbolic link", [&](const std::string& p) { return ::symlink(alheio.c_str(), p.c_str()); }},
      {"is a symbolic link",
       [&](const std::string& p) {
         return ::symlink(dir.filePath("nada.txt").toLocal8Bit().constData(), p.c_str());
       }},
      {"is a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600); }},
      {"is a folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700); }},
  };
  const QString printerFolder = dir.filePath("impressora");
  ASSERT_TRUE(QDir().mkpath(printerFolder));
  const std::string serial = printerFolder.toStdString() + "/serial.prn";
  for (const auto& kind : kinds) {
    const std::string record = dir.filePath("requests.jsonl").toStdString();
    ASSERT_EQ(kind.plant(record), 0);
    Ended r = RunToEnd("webhook-endpoint", {"--record", QString::fromStdString(record)});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(
        r.err.find("webhook-endpoint: --record: '" + record + "' " + kind.says + ", not a regular file"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "") << "nothing may start";
    std::filesystem::remove_all(record);

    ASSERT_EQ(kind.plant(serial), 0);
    r = RunToEnd("kb-sim-label-printer", {"--pty", "--record", printerFolder});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("--record: '" + serial + "' " + kind.says + ", not a regular file"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    std::filesystem::remove_all(serial);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.filePath("nada.txt").toStdString()))
      << "no file made through a link";
  EXPECT_EQ(conteudo(alheio), "de outro\n");

  // The network printer's first connection file is a link, its second a FIFO: neither is
  // written, and the third connection is recorded as ever.
  const std::string folder = printerFolder.toStdString();
  ASSERT_EQ(kinds[0].plant(folder + "/connection-0001.prn"), 0);
  ASSERT_EQ(kinds[2].plant(folder + "/connection-0002.prn"), 0);
  Running printer("kb-sim-label-printer", {"--port", "0", "--record", printerFolder});
  const int port = std::stoi(printer.FirstLine());
  for (const QByteArray label : {"^XA^FD1^XZ", "^XA^FD2^XZ", "^XA^FD3^XZ"}) SendToPrinter(port, label);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return conteudo(folder + "/connection-0003.prn") == "^XA^FD3^XZ"; }, 120000));
  ASSERT_TRUE(printer.Says("connection-0002.prn: connection 2 not recorded")) << printer.said;
  const std::string& said = printer.said;
  EXPECT_NE(said.find("cannot write " + folder + "/connection-0001.prn: connection 1 not recorded: '" +
                      folder + "/connection-0001.prn' is a symbolic link, not a regular file"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("'" + folder + "/connection-0002.prn' is a FIFO, not a regular file"),
            std::string::npos)
      << said;
  EXPECT_EQ(conteudo(alheio), "de outro\n") << "nothing written through the link";
  EXPECT_EQ(printer.Stop(), 0);
}

}  // namespace
