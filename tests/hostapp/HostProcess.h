#pragma once
// Runs kolbrite-host as a program, the way a plant starts it, inside a test's own folder.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include "support/TestPaths.h"

struct HostRun {
  int exitCode = -1;
  std::string out, err;
};

inline HostRun RunKolbriteHost(const QString& folder, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", folder);
  env.insert("XDG_RUNTIME_DIR", folder);
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(folder);
  p.start(QString(KB_BINARY_DIR) + "/bin/kolbrite-host", args);
  HostRun r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    r.err = "kolbrite-host did not finish";
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}
