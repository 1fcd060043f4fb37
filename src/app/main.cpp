// The viewer: the main window over the drawing engine, opening the file named on the command
// line.
#include <QApplication>

#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "readers/cad/kvReadersInitialize.h"

#ifndef KV_VERSION
#define KV_VERSION ""
#endif

int main(int argc, char* argv[]) {
  QApplication App(argc, argv);
  QApplication::setApplicationName("kvdraw");
  QApplication::setApplicationVersion(KV_VERSION);
  kvReadersInitialize();
  std::vector<std::string> Arguments;
  const QStringList Args = App.arguments();
  for (qsizetype I = 1; I < Args.size(); ++I) Arguments.push_back(Args[I].toStdString());
  TFormMain Window(Arguments);
  Window.show();
  return App.exec();
}
