// The viewer's tests run inside one application object, offscreen unless told otherwise.
#include <QApplication>

#include <gtest/gtest.h>

#include "readers/cad/kvReadersInitialize.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication App(argc, argv);
  kvReadersInitialize();
  return RUN_ALL_TESTS();
}
