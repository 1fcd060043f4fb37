// kvviewer: a window with the drawing view, opening the file named on the command line.
#include <QApplication>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

#include "app/kvDrawingNavigator.h"
#include "render/kvRenderInitialize.h"

int main(int argc, char* argv[]) {
  QApplication App(argc, argv);
  kvRenderInitialize();
  QWidget Window;
  Window.setWindowTitle("kvviewer");
  auto* Layout = new QVBoxLayout(&Window);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto* View = TkvDrawingNavigator::Create(&Window);
  View->SetAutoFocus(true);
  View->SetRectZooming(true);
  View->SetColor(clWhite);
  Layout->addWidget(View);
  Window.resize(826, 424);
  Window.show();
  const QStringList Args = App.arguments();
  if (Args.size() > 1) {
    View->BeginUpdate();
    try {
      View->LoadFromFile(Args[1].toStdString());
      View->FitToSize();
    } catch (const std::exception& E) {
      QMessageBox::critical(&Window, "kvviewer", QString::fromStdString(E.what()));
    }
    View->EndUpdate();
    Window.setWindowTitle("kvviewer - " + Args[1]);
  }
  return App.exec();
}
