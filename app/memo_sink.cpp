#include "app/memo_sink.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace ormelo::app {

MemoSink::MemoSink(QPlainTextEdit* memo) : memo_(memo) {}

void MemoSink::TraceLine(const std::string& line) {
  // A document always has one block, so an empty first line only becomes a
  // line of its own once a separator follows it.
  if (hasLines_) pending_ += QLatin1Char('\n');
  pending_ += QLatin1String(line.data(), static_cast<qsizetype>(line.size()));
  hasLines_ = true;
}

void MemoSink::Flush() {
  if (pending_.isEmpty()) return;
  QTextCursor cursor(memo_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(pending_);
  pending_.clear();
}

void MemoSink::Clear() {
  pending_.clear();
  memo_->clear();
  hasLines_ = false;
}

void MemoSink::SetInitialText(const QString& text) {
  pending_.clear();
  memo_->setPlainText(text);
  hasLines_ = true;
}

}  // namespace ormelo::app
