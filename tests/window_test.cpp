// The window, driven through real widget events on the offscreen platform.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef ORMELO_TEST_X11
#include <xcb/xcb.h>
#endif

#include "app/main_form.h"
#include "app/memo_box.h"
#include "app/message_box.h"
#include "app/startup.h"
#include "io/cells.h"
#include "search/search.h"
#include "search/transition_table.h"
#include "text/line_sink.h"
#include "text/trace.h"

using ormelo::app::MemoBox;
using ormelo::app::MessageRequest;
using ormelo::app::TMainForm;

namespace {

// Sixteen cells, next states of A to H for input 0 and then for input 1. State A goes to E and C
// here; the empty eighth and sixteenth cells leave seven states.
const char kExample[] = "E,E,B,F,A,D,A,,C,E,D,B,F,G,A,";
const char kWorstCase[] = "D,D,D,D,A,D,,,F,D,A,B,A,B,,";
const char kEightStates[] = "B,A,D,C,F,E,H,G,C,D,A,B,G,H,E,F";
const char kNoSolution[] = "B,C,D,E,F,G,H,A,A,A,B,C,D,E,F,G";

// Counts Show events of the controls that must never appear.
class ShowSpy final : public QObject {
 public:
  // Never reset between tests, so a single Show makes cleanup fail from then on.
  int shows = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    return QObject::eventFilter(watched, event);
  }
};

#ifdef ORMELO_TEST_X11
// The title an X11 window manager shows: the window's _NET_WM_NAME.
QString X11Title(const QWidget& window) {
  // Null on another platform plugin. The bracketed texts keep a failed read apart from an empty
  // title, which messageBoxCaptionIsEmpty expects.
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return QStringLiteral("(not on X11)");
  xcb_connection_t* c = x11->connection();
  // Looks up an atom by name; the 0 lets the server create it when it does not exist yet. XCB
  // replies are allocated with malloc, so free releases them.
  auto atom = [c](const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
  };
  // The length is counted in 4-byte units, so up to 4096 bytes of title are read.
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()), atom("_NET_WM_NAME"),
                       atom("UTF8_STRING"), 0, 1024);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
  if (!reply) return QStringLiteral("(no reply)");
  const QString title =
      reply->type == XCB_ATOM_NONE
          ? QStringLiteral("(not set)")
          : QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                              xcb_get_property_value_length(reply));
  std::free(reply);
  return title;
}
#endif

ormelo::CellTexts Cells(const char* table) { return ormelo::CellsFromList(table).value(); }

// What the library alone writes for one Start on these cells.
struct LibraryRun {
  std::unique_ptr<ormelo::SearchState> ws = std::make_unique<ormelo::SearchState>();
  ormelo::LineCollector trace;
  ormelo::StartOutcome outcome{};
  std::string message;
  // The search runs inside the constructor, so a finished LibraryRun already holds the outcome,
  // the trace and the solutions.
  explicit LibraryRun(const char* table) {
    ws->TempoTrace = true;
    ormelo::SearchHost host;
    outcome = ormelo::StartSearch(*ws, Cells(table), trace, host, message);
  }
};

}  // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each test or data
// row, so every one gets a new window. The helpers sit in the plain private section to keep them
// from being run as tests. Messages go into boxes through the hook set in initTestCase instead of
// opening a box.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TMainForm> form;
  std::vector<MessageRequest> boxes;
  ShowSpy spy;

  template <typename T>
  T* get(const char* name) {
    T* w = form->findChild<T*>(QLatin1String(name));
    // A misspelt or missing control ends the run here, so callers can use the result without a
    // null check.
    if (!w) qFatal("no control %s", name);
    return w;
  }
  QString text(const char* name) { return get<QLabel>(name)->text(); }
  QString cell(int v, int s) {
    // The name is L followed by 10 * v + s, so digit x2 of state 5 is L25.
    return text((QByteArray("L") + QByteArray::number(10 * v + s)).constData());
  }
  void click(const char* name) { QTest::mouseClick(get<QPushButton>(name), Qt::LeftButton); }

  void typeCell(QLineEdit* edit, const QString& value) {
    QTest::mouseClick(edit, Qt::LeftButton);
    // The click may put the cursor anywhere in the text, so End comes first and the backspaces
    // then clear all of it.
    QTest::keyClick(edit, Qt::Key_End);
    for (qsizetype n = edit->text().size(); n > 0; --n) QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, value);
    QCOMPARE(edit->text(), value);
  }
  void typeTable(const char* table) {
    // split keeps empty parts, so two commas in a row clear a cell and a full table has 15 commas.
    const QStringList parts = QString::fromLatin1(table).split(QLatin1Char(','));
    QCOMPARE(parts.size(), 16);
    for (int i = 0; i < 16; ++i)
      typeCell(get<QLineEdit>(("Edit" + std::to_string(i + 1)).c_str()), parts[i]);
  }
  QStringList memoLines() { return get<MemoBox>("Memo1")->text().split(QLatin1Char('\n')); }

  // The grid shows this code (x1 x2 x3) for state s (1..8).
  QString code(int s) { return cell(1, s) + cell(2, s) + cell(3, s); }

  // Cleared means empty cells and equations with no right side, unlike the zeros the grid shows at
  // start-up.
  void expectResultAreaCleared() {
    QCOMPARE(text("Lsoln"), QString());
    QCOMPARE(text("Lcost"), QString());
    QCOMPARE(text("Label12"), QStringLiteral("D1 ="));
    QCOMPARE(text("Label13"), QStringLiteral("D2 ="));
    QCOMPARE(text("Label14"), QStringLiteral("D3 ="));
    for (int v = 1; v <= 3; ++v)
      for (int s = 1; s <= 8; ++s) QCOMPARE(cell(v, s), QString());
  }

 private slots:
  void initTestCase() {
    // A real box would block in its own event loop; the hook only records the request. It stays
    // set for the whole run, and tests that replace it put it back.
    ormelo::app::SetMessageHook(
        [this](const MessageRequest& request, QWidget*) { boxes.push_back(request); });
  }

  void init() {
    boxes.clear();
    form = std::make_unique<TMainForm>();
    // The filters go on before show, so that even the first Show event is counted.
    for (const char* name : {"Bstop", "Bclear", "Label18", "Memo1"})
      form->findChild<QWidget*>(QLatin1String(name))->installEventFilter(&spy);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }

  // Runs after failed tests too. The controls are checked while the window still exists; if a
  // check fails and returns early, init replaces the old form.
  void cleanup() {
    for (const char* name : {"Bstop", "Bclear", "Label18", "Memo1"})
      QVERIFY2(!form->findChild<QWidget*>(QLatin1String(name))->isVisible(), name);
    QCOMPARE(spy.shows, 0);
    form.reset();
  }

  void startUpWindow() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Ormelo"));
    QCOMPARE(form->size(), QSize(427, 507));
    QCOMPARE(form->frameGeometry().topLeft(), form->screen()->geometry().topLeft());
    // Carlito has the same metrics as Calibri, so text takes the same room with either.
    const QStringList family = {QStringLiteral("Calibri"), QStringLiteral("Carlito")};
    QVERIFY(family.contains(QFontInfo(form->font()).family()));
    QCOMPARE(form->font().pixelSize(), 15);

    // The example table, an empty status line and zeros in the grid.
    const ormelo::CellTexts example = ormelo::ExampleCells();
    const QStringList typed = QString::fromLatin1(kExample).split(QLatin1Char(','));
    for (int i = 0; i < 16; ++i) {
      const QString value = get<QLineEdit>(("Edit" + std::to_string(i + 1)).c_str())->text();
      // The boxes are checked against the library's example and against the list above, so the two
      // cannot drift apart.
      QCOMPARE(value, QString::fromStdString(example[i]));
      QCOMPARE(value, typed[i]);
    }
    QCOMPARE(text("Label11"), QString());
    QCOMPARE(text("Label18"), QString());
    QCOMPARE(text("Lsoln"), QString());
    QCOMPARE(text("Lcost"), QString());
    for (int v = 1; v <= 3; ++v)
      for (int s = 1; s <= 8; ++s) QCOMPARE(cell(v, s), QStringLiteral("0"));
    QCOMPARE(memoLines(), QStringList{QStringLiteral("Memo1")});

    // A sample of the layout: geometry in client pixels and fonts.
    struct Place {
      const char* name;
      QRect rect;
    };
    // Memo1 starts at x 472, outside the 427-pixel-wide client area, and is hidden as well.
    const Place places[] = {
        {"Edit1", {64, 107, 30, 26}},    {"Edit8", {64, 317, 30, 26}},
        {"Edit9", {117, 107, 30, 26}},   {"Edit16", {117, 317, 30, 26}},
        {"Bstart", {77, 364, 54, 28}},   {"Bstop", {4, 344, 54, 28}},
        {"bNEXT", {231, 385, 111, 28}},  {"Bfirst", {231, 421, 111, 28}},
        {"Bclear", {184, 468, 75, 25}},  {"Bclose", {276, 468, 66, 28}},
        {"Label16", {58, 36, 95, 18}},   {"Label9", {75, 78, 9, 19}},
        {"Label11", {15, 417, 200, 18}}, {"Label18", {15, 435, 119, 18}},
        {"L11", {273, 97, 8, 19}},       {"L38", {332, 271, 8, 19}},
        {"L25", {303, 196, 8, 19}},      {"Memo1", {472, 5, 169, 491}},
    };
    for (const Place& p : places)
      QVERIFY2(form->findChild<QWidget*>(QLatin1String(p.name))->geometry() == p.rect, p.name);
    QCOMPARE(get<QLabel>("Label8")->pos(), QPoint(29, 320));
    QCOMPARE(get<QLabel>("Label43")->pos(), QPoint(227, 271));
    QCOMPARE(get<QLabel>("Label14")->pos(), QPoint(201, 351));
    QCOMPARE(get<QLabel>("Label20")->height(), 13);
    QVERIFY(get<QLabel>("Label10")->font().underline());
    QCOMPARE(get<QLabel>("Label10")->font().pixelSize(), 16);
    QVERIFY(get<QLabel>("Label40")->font().bold());
    QCOMPARE(get<QLabel>("L17")->font().pixelSize(), 16);
    QCOMPARE(get<QLabel>("Label19")->font().pixelSize(), 11);
    for (const char* name : {"Label19", "Label20"}) {
      const QRect r = get<QLabel>(name)->geometry();
      // Both labels have to end left of x 276, where Bclose begins, or they would overlap it.
      QVERIFY2(!get<QLabel>(name)->text().isEmpty() && r.right() < 276 && r.top() == 482, name);
    }

    // Tab order: the boxes, then Start, Next, First, Close (hidden ones skipped).
    QStringList chain;
    QWidget* w = get<QLineEdit>("Edit1");
    // The focus chain also holds labels and hidden controls, so the inner loop steps over whatever
    // Tab would not stop at. Twenty stops are the 16 boxes and 4 buttons.
    for (int i = 0; i < 20; ++i, w = w->nextInFocusChain()) {
      while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()) w = w->nextInFocusChain();
      chain << w->objectName();
    }
    QStringList expected;
    for (int i = 1; i <= 16; ++i) expected << QStringLiteral("Edit%1").arg(i);
    expected << QStringLiteral("Bstart") << QStringLiteral("bNEXT") << QStringLiteral("Bfirst")
             << QStringLiteral("Bclose");
    QCOMPARE(chain, expected);
  }

  // Start on the example, the trace in the memo, and paging.
  void startAndBrowse() {
    click("Bstart");
    QCOMPARE(text("Label11"), QStringLiteral("5 solutions found"));
    QCOMPARE(text("Lsoln"), QStringLiteral("1"));
    QCOMPARE(text("Lcost"), QStringLiteral("17"));
    const char* codes[] = {"000", "100", "011", "111", "010", "101", "110"};
    for (int s = 1; s <= 7; ++s) QCOMPARE(code(s), QLatin1String(codes[s - 1]));
    QCOMPARE(text("Label42"), QStringLiteral("G"));
    QCOMPARE(text("Label43"), QString());
    QCOMPARE(code(8), QString());
    // The equations give the next code. State C is 011 and goes to B, 100, for u = 0: x3 makes D1
    // 1, while u = 0 and x2 = 1 make D2 0.
    QCOMPARE(text("Label12"), QStringLiteral("D1 = ux1'x2 + x3"));
    QCOMPARE(text("Label13"), QStringLiteral("D2 = ux1'x3 + x2'"));
    QVERIFY(text("Label14").startsWith(QStringLiteral("D3 = ")));

    // The memo holds exactly the library's trace for the same cells.
    const LibraryRun lib(kExample);
    QStringList expected;
    for (const std::string& line : lib.trace.lines) expected << QString::fromStdString(line);
    QCOMPARE(memoLines(), expected);
    QCOMPARE(form->Workspace().SolutionCount, lib.ws->SolutionCount);

    // Next up to the last, no wrap; First goes back.
    for (int n = 2; n <= 5; ++n) {
      click("bNEXT");
      QCOMPARE(text("Lsoln"), QString::number(n));
      // The window counts solutions from 1, the workspace from 0.
      const auto& sol = lib.ws->Solutions[n - 1];
      QCOMPARE(text("Lcost"), QString::number(sol.cost));
      QCOMPARE(text("Label14"), QString::fromStdString(lib.ws->SolutionEquations[n - 1][2]));
      if (n == 4) {
        // Showing solution index 3 adds its one trace line.
        ormelo::LineCollector hex;
        ormelo::TraceHex(hex, "BitwordXassign3 for sol 3:  ", sol.x3);
        // Added to expected for good: the comparison after First relies on this line still being
        // the last one, so neither the later clicks nor First may write more.
        expected << QString::fromStdString(hex.lines.at(0));
        QCOMPARE(memoLines(), expected);
      }
    }
    click("bNEXT");
    click("bNEXT");
    QCOMPARE(text("Lsoln"), QStringLiteral("5"));
    QCOMPARE(text("Lcost"), QString::number(lib.ws->Solutions[4].cost));
    click("Bfirst");
    QCOMPARE(text("Lsoln"), QStringLiteral("1"));
    QCOMPARE(text("Lcost"), QStringLiteral("17"));
    QCOMPARE(memoLines(), expected);
    QVERIFY(boxes.empty());
  }

  // A refused Start clears the result area; the last search stays pageable.
  void refusedStart_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("box");
    QTest::newRow("all empty") << QStringLiteral(",,,,,,,,,,,,,,,") << QString() << false;
    // This refusal speaks through a message box and leaves the status line empty.
    QTest::newRow("five states") << QStringLiteral("B,C,D,E,A,,,,C,D,E,A,B,,,") << QString()
                                 << true;
    // Six cells are filled for input 0 but seven for input 1.
    QTest::newRow("6 and 7 letters") << QStringLiteral("B,C,D,E,F,A,,,C,D,E,F,A,B,A,")
                                     << QStringLiteral("Invalid transition table") << false;
    QTest::newRow("lower case and blanks") << QStringLiteral("a, A,B,C,D,E,F,,A,B,C,D,E,F,,")
                                           << QStringLiteral("Invalid transition table") << false;
  }
  void refusedStart() {
    QFETCH(QString, table);
    QFETCH(QString, status);
    QFETCH(bool, box);
    // A good search comes first and is paged to solution 2, which gives the refused Start
    // something to keep.
    click("Bstart");
    click("bNEXT");
    QCOMPARE(text("Lsoln"), QStringLiteral("2"));

    typeTable(table.toLatin1().constData());
    click("Bstart");
    QCOMPARE(text("Label11"), status);
    expectResultAreaCleared();
    // An empty memo text splits into one empty line, hence a list with one empty string.
    QCOMPARE(memoLines(), QStringList{QString()});
    if (box) {
      QCOMPARE(boxes.size(), size_t{1});
      QCOMPARE(boxes[0].text, QStringLiteral("state count must be >= 6"));
      QCOMPARE(boxes[0].caption, QString());
      QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    } else {
      QVERIFY(boxes.empty());
    }

    // Paging continues where the last search left it, with its state count.
    click("bNEXT");
    // Solution 2 was on show before the refusal, so Next continues with 3 although the result area
    // was cleared.
    QCOMPARE(text("Lsoln"), QStringLiteral("3"));
    click("Bfirst");
    QCOMPARE(text("Lsoln"), QStringLiteral("1"));
    QCOMPARE(text("Lcost"), QStringLiteral("17"));
    QCOMPARE(code(1), QStringLiteral("000"));
    // Row H is blank because the kept search had seven states; the refused table does not count.
    QCOMPARE(text("Label43"), QString());
  }

  // Rows G and H follow the state count of the solution on show.
  void rowLetters() {
    typeTable(kWorstCase);
    click("Bstart");
    QCOMPARE(text("Label11"), QStringLiteral("32 solutions found"));
    QCOMPARE(text("Label42"), QString());
    QCOMPARE(text("Label43"), QString());
    QCOMPARE(code(7), QString());
    QCOMPARE(code(8), QString());

    typeTable(kExample);
    click("Bstart");
    QCOMPARE(text("Label42"), QStringLiteral("G"));
    QCOMPARE(text("Label43"), QString());
    QCOMPARE(code(7).size(), 3);

    typeTable(kEightStates);
    click("Bstart");
    QCOMPARE(text("Label11"), QStringLiteral("32 solutions found"));
    QCOMPARE(text("Label42"), QStringLiteral("G"));
    QCOMPARE(text("Label43"), QStringLiteral("H"));
    QCOMPARE(code(8).size(), 3);
    // Three bits have exactly eight codes, so eight states must use each one once; a repeated code
    // would make the set smaller.
    QSet<QString> seen;
    for (int s = 1; s <= 8; ++s) seen.insert(code(s));
    QCOMPARE(seen.size(), 8);

    // A search without a solution leaves nothing to page through.
    typeTable(kNoSolution);
    click("Bstart");
    QCOMPARE(text("Label11"), QStringLiteral("No solution found within current"));
    // The message is split over two labels. Label18 gets its text but stays hidden, as cleanup
    // checks.
    QCOMPARE(text("Label18"), QStringLiteral("pattern table limits"));
    expectResultAreaCleared();
    // With no solution, paging must not bring back one from the search before.
    click("bNEXT");
    click("Bfirst");
    expectResultAreaCleared();
    QCOMPARE(memoLines().last(),
             QStringLiteral("No solution found within current pattern table limits"));
  }

  // While a search runs, Start, Next and First do nothing; a close request
  // stops the search at its next yield and closes the window afterwards.
  void clicksAndCloseDuringSearch() {
    typeTable(kWorstCase);
    bool yielded = false;
    // The zero timer can only fire when the search lets events through, so this code runs nested
    // inside the Start click further down.
    QTimer::singleShot(0, form.get(), [&] {
      yielded = true;
      QVERIFY(form->Searching());
      click("Bstart");
      click("bNEXT");
      click("Bfirst");
      QCOMPARE(text("Lsoln"), QString());
      QCOMPARE(form->CurrentSolution(), 0);
      // During a search Bclose only asks for a stop; the window must stay until the search has
      // returned.
      click("Bclose");
      QVERIFY(form->StopRequested());
      QVERIFY(form->isVisible());
    });
    click("Bstart");
    QVERIFY(yielded);
    QVERIFY(!form->Searching());
    // The stopped search keeps what it had found: 1 solution, where the full run in rowLetters
    // finds 32.
    QCOMPARE(form->Workspace().SolutionCount, 1);
    QCOMPARE(text("Label11"), QStringLiteral("1 solutions found"));
    QCOMPARE(text("Lsoln"), QStringLiteral("1"));
    QVERIFY(!form->isVisible());
  }

  // An exception thrown inside a click handler is shown at the handler's
  // edge and the window goes on working.
  void handlerExceptionIsShown() {
    // The first call, the box for five states, throws out of the Start handler. The handler's
    // guard catches that and shows the exception's text through the same hook, which is the second
    // call and the one recorded.
    int calls = 0;
    const auto recorder =
        ormelo::app::SetMessageHook([&](const MessageRequest& request, QWidget* parent) {
          if (calls++ == 0) throw std::runtime_error("box failed");
          boxes.push_back(request);
          QCOMPARE(parent, form.get());
        });
    typeTable("B,C,D,E,A,,,,C,D,E,A,B,,,");
    click("Bstart");
    // Put back before the checks, since a failing one returns at once and would leave a hook that
    // refers to local variables.
    ormelo::app::SetMessageHook(recorder);
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, QStringLiteral("box failed"));
    QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // An int carries no message, so the box comes with empty text.
    ormelo::app::Guarded(form.get(), [] { throw 7; });
    QCOMPARE(boxes.size(), size_t{2});
    QCOMPARE(boxes[1].text, QString());

    // The exception must not leave the window marked as searching, or the next Start would do
    // nothing.
    QVERIFY(!form->Searching());
    typeTable(kExample);
    click("Bstart");
    QCOMPARE(text("Label11"), QStringLiteral("5 solutions found"));
  }

  // The real box, raised by Start on five states: no caption for the window
  // system to show. Qt puts the program's name into an empty title unless
  // the program has none.
  void messageBoxCaptionIsEmpty() {
    // An empty hook brings back the real box.
    const auto recorder = ormelo::app::SetMessageHook({});
    // Stays like this if no box comes up, so the comparison with an empty title then fails.
    QString title = QStringLiteral("(no box)");
    QString platformTitle, appName, displayName, text, x11Title;
    qsizetype buttons = 0;
    const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    // Fires inside the box's own event loop. Everything is copied out while the box exists, and
    // the Return key comes last because it closes the box and lets the Start click below return.
    QTimer::singleShot(0, form.get(), [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      title = box->windowTitle();
      platformTitle = box->windowHandle()->title();
      appName = QCoreApplication::applicationName();
      displayName = QGuiApplication::applicationDisplayName();
      text = box->text();
      buttons = box->buttons().size();
#ifdef ORMELO_TEST_X11
      if (onX11) x11Title = X11Title(*box);
#endif
      QTest::keyClick(box, Qt::Key_Return);
    });
    typeTable("B,C,D,E,A,,,,C,D,E,A,B,,,");
    click("Bstart");
    ormelo::app::SetMessageHook(recorder);
    QCOMPARE(title, QString());
    QCOMPARE(platformTitle, QString());
    // What the platform puts in place of an empty title.
    QCOMPARE(appName, QString());
    QCOMPARE(displayName, QString());
    QCOMPARE(text, QStringLiteral("state count must be >= 6"));
    QCOMPARE(buttons, 1);
    QVERIFY(!QApplication::activeModalWidget());
#ifdef ORMELO_TEST_X11
    if (onX11) {
      QCOMPARE(x11Title, QString());
      // The main window's title shows that X11Title reads real titles, so the empty result above
      // means something.
      QCOMPARE(X11Title(*form), QStringLiteral("Ormelo"));
    }
#endif
  }

  // The "0" and "1" headings fit their 9-pixel labels in Tahoma.
  void headingsUseTahoma() {
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
      // In CI a missing font must fail, since a skip would go unnoticed.
      if (std::getenv("CI") || std::getenv("ORMELO_REQUIRE_TOOLS"))
        QFAIL("no Tahoma installed (Debian: fonts-wine)");
      QSKIP("no Tahoma installed (Debian: fonts-wine)");
    }
    for (const char* name : {"Label9", "Label10"}) {
      QLabel* heading = get<QLabel>(name);
      QCOMPARE(QFontInfo(heading->font()).family(), QStringLiteral("Tahoma"));
      QVERIFY2(QFontMetrics(heading->font()).horizontalAdvance(heading->text()) <= heading->width(),
               name);
    }
  }

  // Return and Enter click the focused button; Tab walks the buttons.
  void returnClicksFocusedButton() {
    // Focus is only given out in an active window, so the test waits for that before sending keys.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    get<QLineEdit>("Edit16")->setFocus(Qt::MouseFocusReason);
    // Looks up the focused widget at each key, so the keys follow the focus from button to button.
    auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    // Memo1 comes next in the chain but is hidden, so Tab lands on Bstart.
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Bstart"));
    key(Qt::Key_Return);
    QCOMPARE(text("Label11"), QStringLiteral("5 solutions found"));
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    QCOMPARE(text("Lsoln"), QStringLiteral("2"));
    // Enter on the keypad is a separate key code and has to click as well.
    key(Qt::Key_Enter);
    QCOMPARE(text("Lsoln"), QStringLiteral("3"));
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    QCOMPARE(text("Lsoln"), QStringLiteral("1"));
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Bclose"));
    key(Qt::Key_Return);
    QVERIFY(!form->isVisible());
  }

  // A cell entered from the keyboard or by the window coming up has its
  // letter selected, so typing replaces it; a click places the cursor.
  void cellFocusSelectsText() {
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto* edit1 = get<QLineEdit>("Edit1");
    auto* edit2 = get<QLineEdit>("Edit2");
    QCOMPARE(QApplication::focusWidget(), edit1);
    QCOMPARE(edit1->selectedText(), QStringLiteral("E"));

    QTest::keyClick(edit1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), edit2);
    QCOMPARE(edit2->selectedText(), QStringLiteral("E"));
    // The selected E is replaced; without the selection the box would hold both letters.
    QTest::keyClicks(edit2, QStringLiteral("Q"));
    QCOMPARE(edit2->text(), QStringLiteral("Q"));

    QTest::keyClick(edit2, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), edit1);
    QTest::keyClicks(edit1, QStringLiteral("B"));
    QCOMPARE(edit1->text(), QStringLiteral("B"));

    auto* edit9 = get<QLineEdit>("Edit9");
    // Four pixels from the right edge is past the letter C, so the cursor lands behind it and D
    // gives CD.
    QTest::mouseClick(edit9, Qt::LeftButton, {}, QPoint(edit9->width() - 4, edit9->height() / 2));
    QCOMPARE(QApplication::focusWidget(), edit9);
    QVERIFY(!edit9->hasSelectedText());
    QTest::keyClicks(edit9, QStringLiteral("D"));
    QCOMPARE(edit9->text(), QStringLiteral("CD"));
  }

  // The start-up check, before any window: which environments have no
  // display to open the window on.
  void missingDisplay_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("refused");
#if defined(__unix__) && !defined(__APPLE__)
    // Unix systems other than Apple's are expected to need a display variable; elsewhere an empty
    // environment is accepted.
    const bool bare = true;
#else
    const bool bare = false;
#endif
    QTest::newRow("nothing set") << QString() << QString() << QString() << bare;
    QTest::newRow("X11") << QString() << QStringLiteral(":0") << QString() << false;
    QTest::newRow("Wayland") << QString() << QString() << QStringLiteral("wayland-0") << false;
    QTest::newRow("offscreen") << QStringLiteral("offscreen") << QString() << QString() << false;
    QTest::newRow("windows") << QStringLiteral("windows") << QString() << QString() << false;
    // Naming xcb rules out Wayland, so a Wayland display does not help.
    QTest::newRow("xcb, no DISPLAY")
        << QStringLiteral("xcb") << QString() << QStringLiteral("wayland-0") << true;
    // What follows the colon is options for the plugin and does not count as part of its name.
    QTest::newRow("xcb with options")
        << QStringLiteral("xcb:nograb") << QStringLiteral(":1") << QString() << false;
    // One usable entry is enough, and offscreen needs no display.
    QTest::newRow("list, one usable")
        << QStringLiteral("xcb;offscreen") << QString() << QString() << false;
    // The last semicolon leaves an empty entry, which must not count as usable.
    QTest::newRow("list, none usable")
        << QStringLiteral("xcb;xcb:nograb;") << QString() << QString() << true;
  }
  void missingDisplay() {
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(bool, refused);
    // The lookup is passed in, so the rows can use this map in place of the real environment.
    const std::map<std::string, std::string> env = {{"QT_QPA_PLATFORM", platform.toStdString()},
                                                    {"DISPLAY", display.toStdString()},
                                                    {"WAYLAND_DISPLAY", wayland.toStdString()}};
    const std::string reason = ormelo::app::MissingDisplay([&](const char* name) {
      const auto it = env.find(name);
      return it == env.end() ? std::string() : it->second;
    });
    QCOMPARE(!reason.empty(), refused);
    if (refused) {
      // The reason has to be a single line that starts with the program's name.
      QVERIFY(reason.rfind("ormelo: ", 0) == 0);
      QVERIFY(reason.find('\n') == std::string::npos);
    }
  }

  // The memo widget on its own: a line list in, text out, a scroll range that
  // follows the line count, keyboard scrolling, and only text that is there
  // gets painted.
  void memoBoxLines() {
    MemoBox box;
    box.setFont(form->font());
    box.resize(169, 491);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QScrollBar* bar = box.verticalScrollBar();
    QCOMPARE(box.text(), QString());
    QCOMPARE(bar->maximum(), 0);
    QVERIFY(bar->isVisible());

    box.appendLine(QString());
    box.appendLine(QStringLiteral("two"));
    // The empty first line counts and shows up as the leading line break.
    QCOMPARE(box.text(), QStringLiteral("\ntwo"));
    QStringList more;
    for (int i = 3; i <= 200; ++i) more << QStringLiteral("line %1").arg(i);
    box.appendLines(more);
    QCOMPARE(box.lineCount(), 200);
    QCOMPARE(box.lines().last(), QStringLiteral("line 200"));
    QCOMPARE(box.text().split(QLatin1Char('\n')).size(), 200);

    // Whole rows that fit. The bar counts lines, so at its maximum, 200 - rows, the last page is
    // exactly filled.
    const int rows = box.viewport()->height() / box.fontMetrics().lineSpacing();
    QVERIFY(rows > 5 && rows < 200);
    QCOMPARE(bar->pageStep(), rows);
    QCOMPARE(bar->maximum(), 200 - rows);

    box.setFocus();
    QTest::keyClick(&box, Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(&box, Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(bar->value(), 1);
    QTest::keyClick(&box, Qt::Key_PageDown);
    QCOMPARE(bar->value(), 1 + rows);
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(bar->value(), rows);

    // Counts the dark pixels of the viewport alone, so the scroll bar does not add to it and an
    // empty box can be expected to give exactly 0.
    auto inked = [&box] {
      const QImage image = box.viewport()->grab().toImage();
      int dark = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 96;
      return dark;
    };
    QVERIFY(inked() > 100);

    box.clear();
    QCOMPARE(box.lineCount(), 0);
    QCOMPARE(box.text(), QString());
    QCOMPARE(bar->maximum(), 0);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(inked(), 0);

    // The window's memo sits in the tab order between the boxes and Start.
    QCOMPARE(get<QLineEdit>("Edit16")->nextInFocusChain(), get<MemoBox>("Memo1"));
  }

  void screenshotIsNotBlank() {
    click("Bstart");
    const QImage image = form->grab().toImage();
    // On a scaled screen the grab has more pixels than the window, so the ratio is divided out.
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(427, 507));
    QSet<QRgb> colours;
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        colours.insert(p);
        if (qGray(p) < 96) ++dark;
      }
    // A blank picture has hardly any colours; smoothed text and control edges bring many.
    QVERIFY2(colours.size() > 16, "image has too few colours");
    QVERIFY2(dark > 500, "image has almost no text");
  }
};

// The application object is built as the program builds it.
int main(int argc, char** argv) {
  // Static because QApplication keeps references to these for as long as it lives. The command
  // line goes to Qt Test alone.
  static ormelo::app::QtArguments qtArgs;
  QApplication app(qtArgs.argc, qtArgs.argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  // Built after the application and so destroyed before it; its widgets need the application.
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "window_test.moc"
