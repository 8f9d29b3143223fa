#pragma once

#include <QString>
#include <string>

#include "text/line_sink.h"

class QPlainTextEdit;

namespace ormelo::app {

// Sends trace lines into the memo, one memo line per line. A worst-case
// search writes thousands of lines, and every insertion into the document
// has its own cost, so they are gathered and handed over in one insertion
// at each Flush: the window flushes once, when a search ends (the memo is
// hidden, so nothing looks at it during the search's yields).
class MemoSink final : public LineSink {
 public:
  explicit MemoSink(QPlainTextEdit* memo);

  void TraceLine(const std::string& line) override;
  void Flush();
  // Empties the memo and anything not yet flushed.
  void Clear();
  // The memo's text as it starts out (one line).
  void SetInitialText(const QString& text);

 private:
  QPlainTextEdit* memo_;
  QString pending_;
  bool hasLines_ = false;  // the memo (with pending_) holds at least one line
};

}  // namespace ormelo::app
