#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>

class QKeyEvent;
class QPaintEvent;
class QResizeEvent;

namespace ormelo::app {

// A read-only memo whose content is a plain line list. A search's trace runs
// to thousands of lines; a text document spends about a microsecond on each,
// while appending to a list costs next to nothing and painting touches only
// the lines in view. Lines are not wrapped: one list entry is one row, so the
// vertical scroll range is the line count less the rows that fit.
class MemoBox final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit MemoBox(QWidget* parent = nullptr);

  void appendLine(const QString& line);
  void appendLines(QStringList lines);
  void clear();
  void setLines(QStringList lines);

  const QStringList& lines() const { return lines_; }
  qsizetype lineCount() const { return lines_.size(); }
  // The lines joined by '\n'; an empty memo gives "".
  QString text() const { return lines_.join(QLatin1Char('\n')); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;

 private:
  int rowHeight() const;
  int visibleRows() const;
  // Follows the line count and viewport height; repaints when in view.
  void linesChanged();

  QStringList lines_;
};

}  // namespace ormelo::app
