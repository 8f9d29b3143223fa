/*
 * Builds the single window and runs the path from the typed transition table to the displayed
 * encodings. BstartClick copies the 16 boxes into cell texts, hands them with the workspace ws_ to
 * StartSearch, and shows the first solution; First and Next then page through the solutions that
 * ws_ still holds. While the search yields through Host, events are handled as usual, so
 * searching_ keeps Start, First and Next off the workspace, and a close request waits in
 * closePending_ until the search has returned. Trace lines go through memo_ to a hidden memo.
 */
#include "app/main_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <iterator>
#include <limits>
#include <string>

#include "app/message_box.h"
#include "search/search.h"
#include "search/transition_table.h"
#include "text/trace.h"

namespace ormelo::app {
namespace {

constexpr int kClientWidth = 427;
constexpr int kClientHeight = 507;
// Tops of the eight solution rows, listed rather than computed since the steps differ: 97 to 121
// is 24, the later ones are 25.
constexpr int kGridTop[8] = {97, 121, 146, 171, 196, 221, 246, 271};
constexpr int kGridLeft[3] = {273, 303, 332};
const char* const kLetters[8] = {"A", "B", "C", "D", "E", "F", "G", "H"};
// Name of the dynamic property that marks a label as having no fixed size; SetCaption and withFont
// refit only labels that carry it.
const char kAutoSize[] = "ormeloAutoSize";

// Calibri, or Carlito (metric-compatible) where Calibri is not installed.
QFont TextFont(int pixels, bool bold = false) {
  QFont font;
  font.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Wine's Tahoma (Debian's fonts-wine) lies outside the folders fontconfig
// scans; without it the headings fall back to a font too wide for them.
void AddTahomaIfMissing() {
  static bool tried = false;
  if (tried) return;
  tried = true;
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return;
  for (const char* path :
       {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
    if (QFile::exists(QLatin1String(path))) QFontDatabase::addApplicationFont(QLatin1String(path));
  }
}

QFont HeadingFont() {
  AddTahomaIfMissing();
  QFont font;
  font.setFamilies(
      {QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(16);
  font.setUnderline(true);
  return font;
}

QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A table cell. Like an edit box of the desktop the window was made for, it
// selects its text whenever it gains focus other than by a click, so that
// typing replaces the letter.
class CellEdit final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    // A popup such as the context menu gives focus back with PopupFocusReason; selecting
    // everything then would replace the selection the user had made.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason) {
      selectAll();
    }
  }
};

}  // namespace

// What the search sees of the window between two solutions.
class TMainForm::Host final : public SearchHost {
 public:
  explicit Host(TMainForm& form) : form_(form) {}
  void ProcessMessages() override { QCoreApplication::processEvents(); }
  bool StopRequested() override { return form_.StopRequested_; }

 private:
  TMainForm& form_;
};

TMainForm::TMainForm(QWidget* parent) : QWidget(parent), ws_(std::make_unique<SearchState>()) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Ormelo"));
  // The font comes before BuildControls: the labels inherit it and are sized to their text as they
  // are built, so a later change would leave those sizes stale.
  setFont(TextFont(15));
  setFixedSize(kClientWidth, kClientHeight);
  BuildControls();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().topLeft());
  } else {
    move(0, 0);
  }
}

// The members, memo_ among them, are destroyed before the QWidget base deletes the child controls,
// so the sink is gone before the memo box it points to.
TMainForm::~TMainForm() = default;

void TMainForm::SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  if (label->property(kAutoSize).toBool()) label->adjustSize();
}

void TMainForm::BuildControls() {
  // Labels given only a position take the size of their text.
  auto label = [this](const char* name, const QString& text, int x, int y, int w = -1, int h = -1) {
    auto* l = new QLabel(this);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    if (w < 0) {
      l->setProperty(kAutoSize, true);
      l->move(x, y);
      l->adjustSize();
    } else {
      l->setGeometry(x, y, w, h);
    }
    return l;
  };
  auto button = [this](const char* name, const QString& text, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    // Return clicks the focused button, as Space does.
    b->setAutoDefault(true);
    b->setGeometry(x, y, w, h);
    return b;
  };
  // A label is sized with the inherited font when it is made, so one without a fixed size must be
  // measured again once its own font is set.
  auto withFont = [](QLabel* l, const QFont& font) {
    l->setFont(font);
    if (l->property(kAutoSize).toBool()) l->adjustSize();
    return l;
  };

  // Transition table.
  label("Label16", QStringLiteral("Transition table"), 58, 36, 95, 18);
  label("Label15", QStringLiteral("Input"), 90, 62, 33, 18);
  withFont(label("Label9", QStringLiteral("0"), 75, 78, 9, 19), HeadingFont());
  withFont(label("Label10", QStringLiteral("1"), 128, 78, 9, 19), HeadingFont());
  for (int k = 0; k < 8; ++k) {
    label((QByteArray("Label") + QByteArray::number(k + 1)).constData(), QLatin1String(kLetters[k]),
          29, 110 + 30 * k);
  }
  for (int i = 0; i < 16; ++i) {
    auto* e = new CellEdit(this);
    e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    // Boxes 0 to 7 form the column for input 0, 8 to 15 the one for input 1. For i = 10 the box is
    // Edit11 at x 117, y 107 + 30 * 2 = 167, in the row of state C.
    e->setGeometry(i < 8 ? 64 : 117, 107 + 30 * (i % 8), 30, 26);
    Edit_[i] = e;
  }
  Bstart_ = button("Bstart", QStringLiteral("Start"), 77, 364, 54, 28);
  Bstop_ = button("Bstop", QStringLiteral("Stop"), 4, 344, 54, 28);

  // Result area.
  label("Label17", QStringLiteral("ORMELO"), 90, 8, 168, 18);
  label("Label44", QStringLiteral("Solution # :"), 224, 36, 68, 18);
  Lsoln_ = label("Lsoln", QString(), 301, 36);
  label("Label46", QStringLiteral("Cost figure :"), 224, 57, 73, 18);
  Lcost_ = label("Lcost", QString(), 301, 57);
  const QFont gridFont = TextFont(16);
  const QFont gridLetterFont = TextFont(16, true);
  for (int s = 0; s < 8; ++s) {
    GridLetter_[s] = withFont(label((QByteArray("Label") + QByteArray::number(36 + s)).constData(),
                                    QLatin1String(kLetters[s]), 227, kGridTop[s]),
                              gridLetterFont);
    for (int v = 0; v < 3; ++v) {
      // The name holds the variable and the state, both counted from 1: v = 2, s = 4 gives 10 * 3
      // + 4 + 1 = 35, so L35.
      Cell_[v][s] =
          withFont(label((QByteArray("L") + QByteArray::number(10 * (v + 1) + s + 1)).constData(),
                         QStringLiteral("0"), kGridLeft[v], kGridTop[s], 8, 19),
                   gridFont);
    }
  }
  Equation_[0] = label("Label12", QStringLiteral("D1 ="), 201, 303);
  Equation_[1] = label("Label13", QStringLiteral("D2 ="), 201, 327);
  Equation_[2] = label("Label14", QStringLiteral("D3 ="), 201, 351);
  bNEXT_ = button("bNEXT", QStringLiteral("Next solution"), 231, 385, 111, 28);
  Bfirst_ = button("Bfirst", QStringLiteral("First solution"), 231, 421, 111, 28);
  Label11_ = label("Label11", QStringLiteral("no solution found within current"), 15, 417, 200, 18);
  Label18_ = label("Label18", QStringLiteral("pattern table limits"), 15, 435, 119, 18);
  Bclear_ = button("Bclear", QStringLiteral("Clear"), 184, 468, 75, 25);
  Bclose_ = button("Bclose", QStringLiteral("Close"), 276, 468, 66, 28);

  Memo1_ = new MemoBox(this);
  Memo1_->setObjectName(QStringLiteral("Memo1"));
  Memo1_->setGeometry(472, 5, 169, 491);
  memo_ = std::make_unique<MemoSink>(Memo1_);
  memo_->SetInitialText(QStringLiteral("Memo1"));

  // Credit line.
  const QFont creditFont = TextFont(11);
  auto credit = [&](const char* name, const QString& text, int x) {
    QLabel* l = withFont(label(name, text, x, 482), creditFont);
    l->resize(l->width(), 13);
  };
  credit("Label19", QStringLiteral("*"), 17);
  credit("Label20", QStringLiteral("Ormelo: cheap state encodings for D flip-flops"), 28);

  // Never shown: explicitly hidden before the window first appears.
  Bstop_->hide();
  Bclear_->hide();
  Label18_->hide();
  Memo1_->hide();

  // Tab order: the 16 boxes, the memo, then the buttons.
  QWidget* order[] = {Edit_[0],  Edit_[1],  Edit_[2],  Edit_[3],  Edit_[4],  Edit_[5],
                      Edit_[6],  Edit_[7],  Edit_[8],  Edit_[9],  Edit_[10], Edit_[11],
                      Edit_[12], Edit_[13], Edit_[14], Edit_[15], Memo1_,    Bstart_,
                      bNEXT_,    Bfirst_,   Bstop_,    Bclose_,   Bclear_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  auto on = [this](QPushButton* b, void (TMainForm::*handler)()) {
    // An exception from a handler ends in a message box here and does not travel through Qt's
    // signal delivery.
    connect(b, &QPushButton::clicked, this,
            [this, handler] { Guarded(this, [this, handler] { (this->*handler)(); }); });
  };
  on(Bstart_, &TMainForm::BstartClick);
  on(Bstop_, &TMainForm::BstopClick);
  on(bNEXT_, &TMainForm::bNEXTClick);
  on(Bfirst_, &TMainForm::BfirstClick);
  on(Bclear_, &TMainForm::BclearClick);
  on(Bclose_, &TMainForm::BcloseClick);
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show is the window coming back from the task bar.
  if (!event->spontaneous()) Guarded(this, [this] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (searching_) {
    // The search ends at its next yield; BstartClick closes the window then.
    StopRequested_ = true;
    closePending_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// Runs on each show that the program itself causes, so hiding and showing the window again puts
// the example table back over whatever was typed.
void TMainForm::FormShow() {
  const CellTexts cells = ExampleCells();
  for (int i = 0; i < 16; ++i) Edit_[i]->setText(Latin1(cells[i]));
  ws_->TempoTrace = true;
  StopRequested_ = false;
  SetCaption(Label11_, QString());
  SetCaption(Label18_, QString());
}

// The whole search runs inside this call and yields to the event loop, so other handlers can run
// before StartSearch returns. The old result is cleared before the search.
void TMainForm::BstartClick() {
  // A click taken up while the search yields must not start a second search
  // on the same workspace.
  if (searching_) return;
  SetCaption(Label11_, QString());
  SetCaption(Label18_, QString());
  ClearDisplay();

  CellTexts cells;
  for (int i = 0; i < 16; ++i) cells[i] = Edit_[i]->text().toStdString();

  std::string message;
  StartOutcome outcome;
  {
    // The destructor runs on normal return and on an exception alike. If searching_ stayed true,
    // Start, First and Next would do nothing and closeEvent would keep refusing to close.
    struct Running {
      TMainForm& form;
      ~Running() {
        form.searching_ = false;
        form.memo_->Flush();
      }
    } running{*this};
    searching_ = true;
    Host host(*this);
    outcome = StartSearch(*ws_, cells, *memo_, host, message);
  }

  SetCaption(Label11_, Latin1(message));
  // The hidden second line of the no-solution message.
  if (outcome == StartOutcome::Searched && ws_->SolutionCount == 0)
    SetCaption(Label18_, QString::fromLatin1(kNoSolutionDetail));
  if (outcome == StartOutcome::TooFew) {
    MessageRequest request;
    request.text = QString::fromLatin1(kTooFewStatesMessage);
    request.buttons = QMessageBox::Ok;
    ShowMessage(request, this);
  } else if (outcome == StartOutcome::Searched && ws_->SolutionCount > 0) {
    CurrentSolution_ = 0;
    ShowSolution(0);
  }

  // searching_ is false again here, so closeEvent accepts this close; the flag is reset first so
  // that the request is used once.
  if (closePending_) {
    closePending_ = false;
    close();
  }
}

void TMainForm::BstopClick() { StopRequested_ = true; }

void TMainForm::BcloseClick() { close(); }

void TMainForm::BclearClick() { ClearDisplay(); }

void TMainForm::BfirstClick() {
  if (searching_) return;
  CurrentSolution_ = 0;
  if (ws_->SolutionCount > 0) ShowSolution(0);
}

void TMainForm::bNEXTClick() {
  if (searching_) return;
  // The index may run past the last solution; the display then keeps the last one shown. With two
  // solutions, the second click makes it 2, which is not below SolutionCount, and nothing is
  // redrawn. The limit keeps the count from overflowing.
  if (CurrentSolution_ < std::numeric_limits<int32_t>::max()) ++CurrentSolution_;
  if (CurrentSolution_ < ws_->SolutionCount) ShowSolution(CurrentSolution_);
}

// Blanks the result area and drops both the memo's lines and those still waiting in the sink. The
// state letters beside the grid stay; ShowSolution manages those.
void TMainForm::ClearDisplay() {
  memo_->Clear();
  SetCaption(Lsoln_, QString());
  SetCaption(Lcost_, QString());
  SetCaption(Equation_[0], QStringLiteral("D1 ="));
  SetCaption(Equation_[1], QStringLiteral("D2 ="));
  SetCaption(Equation_[2], QStringLiteral("D3 ="));
  for (auto& column : Cell_) {
    for (QLabel* cell : column) SetCaption(cell, QString());
  }
}

void TMainForm::ShowSolution(int32_t k) {
  // Guards only the index into the fixed-size store. The button handlers compare with
  // SolutionCount themselves before they call.
  if (k < 0 || k >= MaxSolutions) return;
  const SolutionRecord& solution = ws_->Solutions[k];
  SetCaption(Lsoln_, QString::number(k + 1));
  SetCaption(Lcost_, QString::number(solution.cost));

  const int32_t nstates = ws_->nstates;
  for (int32_t s = 1; s <= nstates && s <= 8; ++s) {
    // States and code bits are numbered from 1, the label arrays from 0, hence s - 1 and v + 1
    // below.
    const int32_t code = StateCode(solution, s);
    for (int v = 0; v < 3; ++v)
      SetCaption(Cell_[v][s - 1], CodeBit(code, v + 1) ? QStringLiteral("1") : QStringLiteral("0"));
  }
  // Rows past the last state are blanked, letter included: with 6 states, rows 7 and 8 lose both
  // letters and digits.
  for (int32_t s = nstates + 1; s <= 8; ++s) {
    SetCaption(GridLetter_[s - 1], QString());
    for (int v = 0; v < 3; ++v) SetCaption(Cell_[v][s - 1], QString());
  }
  if (nstates == 7 || nstates == 8) SetCaption(GridLetter_[6], QStringLiteral("G"));
  if (ws_->DCcount == 0) SetCaption(GridLetter_[7], QStringLiteral("H"));

  // k counts from 0, so this is the solution shown as number 4. Its line is flushed at once
  // because the flush at the end of the search has already passed.
  if (k == 3) {
    TraceHex(*memo_, "BitwordXassign3 for sol 3:  ", solution.x3);
    memo_->Flush();
  }
  for (int i = 0; i < 3; ++i) SetCaption(Equation_[i], Latin1(ws_->SolutionEquations[k][i]));
}

}  // namespace ormelo::app
