#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "app/memo_box.h"
#include "app/memo_sink.h"
#include "search/search_state.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace ormelo::app {

// The one window. Every control carries its form name as objectName; the
// search workspace and the solution store live in ws_, allocated once.
class TMainForm : public QWidget {
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // Handlers, named after control and event.
  void FormShow();
  void BstartClick();
  void BstopClick();
  void BcloseClick();
  void BclearClick();
  void BfirstClick();
  void bNEXTClick();

  void ClearDisplay();
  void ShowSolution(int32_t k);

  const SearchState& Workspace() const { return *ws_; }
  int32_t CurrentSolution() const { return CurrentSolution_; }
  bool StopRequested() const { return StopRequested_; }
  bool Searching() const { return searching_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class Host;

  void BuildControls();
  // Label texts go through here so that labels without a fixed size keep
  // fitting their text.
  static void SetCaption(QLabel* label, const QString& text);

  std::unique_ptr<SearchState> ws_;
  int32_t CurrentSolution_ = 0;
  bool StopRequested_ = false;
  bool searching_ = false;
  bool closePending_ = false;

  // Transition table area.
  std::array<QLineEdit*, 16> Edit_{};  // Edit1 .. Edit16
  QPushButton* Bstart_ = nullptr;
  QPushButton* Bstop_ = nullptr;

  // Result area.
  QLabel* Lsoln_ = nullptr;
  QLabel* Lcost_ = nullptr;
  std::array<QLabel*, 8> GridLetter_{};           // Label36 .. Label43
  std::array<std::array<QLabel*, 8>, 3> Cell_{};  // [variable][state]: L11 .. L38
  std::array<QLabel*, 3> Equation_{};             // Label12 .. Label14
  QLabel* Label11_ = nullptr;
  QLabel* Label18_ = nullptr;
  QPushButton* bNEXT_ = nullptr;
  QPushButton* Bfirst_ = nullptr;
  QPushButton* Bclear_ = nullptr;
  QPushButton* Bclose_ = nullptr;
  MemoBox* Memo1_ = nullptr;

  std::unique_ptr<MemoSink> memo_;
};

}  // namespace ormelo::app
