/*
 * Paints a list of lines as rows of equal height and scrolls it by whole rows. Changes to the
 * list, the viewport size or the font go through linesChanged, which derives the scroll range from
 * lines_. The bar's value is the index of the line at the top, and paintEvent, the keys and
 * scrolling all work from that one number.
 */
#include "app/memo_box.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace ormelo::app {

MemoBox::MemoBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  verticalScrollBar()->setSingleStep(1);
  linesChanged();
}

void MemoBox::appendLine(const QString& line) {
  lines_.append(line);
  linesChanged();
}

void MemoBox::appendLines(QStringList lines) {
  if (lines.isEmpty()) return;
  // An empty memo takes the list over by move; otherwise the new lines are joined on at the end.
  if (lines_.isEmpty())
    lines_ = std::move(lines);
  else
    lines_.append(std::move(lines));
  linesChanged();
}

void MemoBox::clear() {
  lines_.clear();
  linesChanged();
}

void MemoBox::setLines(QStringList lines) {
  lines_ = std::move(lines);
  linesChanged();
}

// At least 1, because visibleRows and paintEvent divide by it.
int MemoBox::rowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int MemoBox::visibleRows() const { return std::max(1, viewport()->height() / rowHeight()); }

void MemoBox::linesChanged() {
  const int rows = visibleRows();
  const qsizetype count = lines_.size();
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(rows);
  // With 100 lines and 27 whole rows in view the maximum is 73, which puts the last line on the
  // bottom row; a list that fits gives 0, so nothing scrolls.
  bar->setRange(0, static_cast<int>(std::max<qsizetype>(0, count - rows)));
  if (isVisible()) viewport()->update();
}

void MemoBox::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  const int height = rowHeight();
  const int ascent = fontMetrics().ascent();
  const int margin = 2;
  const QRect area = event->rect();
  // Only the rows that meet the area to repaint, counted from the top line.
  const int top = verticalScrollBar()->value();
  const int firstRow = std::max(0, area.top() / height);
  const int lastRow = area.bottom() / height;
  for (int row = firstRow; row <= lastRow; ++row) {
    const qsizetype index = static_cast<qsizetype>(top) + row;
    if (index >= lines_.size()) break;
    // drawText takes the baseline, so the ascent is added to the top of the row.
    painter.drawText(margin, row * height + ascent, lines_[index]);
  }
}

void MemoBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  linesChanged();
}

void MemoBox::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // Another font changes the row height and with it the number of rows that fit.
  if (event->type() == QEvent::FontChange) linesChanged();
}

void MemoBox::keyPressEvent(QKeyEvent* event) {
  QScrollBar* bar = verticalScrollBar();
  if (event->matches(QKeySequence::MoveToPreviousLine))
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  else if (event->matches(QKeySequence::MoveToNextLine))
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  else if (event->matches(QKeySequence::MoveToPreviousPage))
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  else if (event->matches(QKeySequence::MoveToNextPage))
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  else if (event->matches(QKeySequence::MoveToStartOfDocument) || event->key() == Qt::Key_Home)
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
  else if (event->matches(QKeySequence::MoveToEndOfDocument) || event->key() == Qt::Key_End)
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
  else
    QAbstractScrollArea::keyPressEvent(event);
}

// Rows are placed from the bar's value at paint time, so a repaint is all that a scroll needs.
void MemoBox::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace ormelo::app
