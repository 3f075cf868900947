// The baseline of the host's start-up: a Qt widgets application that only creates its
// application object on the offscreen platform and exits.
#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return 0;
}
