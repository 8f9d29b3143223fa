// Renders the window after Start on the example table into a PNG, without a
// display: ormelo_screenshot [output.png]
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTextStream>
#include <cstdio>

#include "app/main_form.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("window.png");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  ormelo::app::TMainForm form;
  form.show();
  form.findChild<QPushButton*>(QStringLiteral("Bstart"))->click();
  const QImage image = form.grab().toImage();
  if (!image.save(out, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}
