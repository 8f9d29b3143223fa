/*
 * Gathers trace lines as Latin-1 text in pending_ and hands them to the memo box at Flush.
 */
#include "app/memo_sink.h"

#include <utility>

#include "app/memo_box.h"

namespace ormelo::app {

MemoSink::MemoSink(MemoBox* memo) : memo_(memo) {}

void MemoSink::TraceLine(const std::string& line) {
  pending_.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
}

void MemoSink::Flush() {
  if (pending_.isEmpty()) return;
  // The exchange leaves pending_ empty, so no line is appended twice.
  memo_->appendLines(std::exchange(pending_, QStringList()));
}

void MemoSink::Clear() {
  pending_.clear();
  memo_->clear();
}

void MemoSink::SetInitialText(const QString& text) {
  pending_.clear();
  memo_->setLines(QStringList{text});
}

}  // namespace ormelo::app
