#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "text/line_sink.h"

namespace ormelo::app {

class MemoBox;

// Sends trace lines into the memo, one memo line per line. They are gathered
// and handed over at each Flush, so that the memo's scroll range and repaint
// follow once per search rather than once per line (the window flushes when a
// search ends; the memo is hidden, so nothing looks at it during the yields).
class MemoSink final : public LineSink {
 public:
  explicit MemoSink(MemoBox* memo);

  void TraceLine(const std::string& line) override;
  void Flush();
  // Empties the memo and anything not yet flushed.
  void Clear();
  // The memo's text as it starts out (one line).
  void SetInitialText(const QString& text);

 private:
  MemoBox* memo_;
  QStringList pending_;
};

}  // namespace ormelo::app
