/*
 * Drives the Qt-backed controls the way a user would, with synthesized keys, clicks, wheel turns
 * and help events, and checks both what the control object reports and what its real QWidget
 * shows. One QApplication lives for the whole run, while a new QtApplication is made before each
 * test and dropped after it, so a hint switch or beep hook does not carry over. A test builds a
 * Window on that application, usually shows it and lets it settle, then reaches the widget behind
 * a control through WidgetOf or Real. Painting is judged either by grabbing pixels or by counting
 * the paint events that pass through an event filter. The font tests skip themselves where the
 * Wine font is absent.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <map>
#include <memory>

#include "widgets/qt/font_loader.h"
#include "widgets/qt/qt_application.h"
#include "widgets/qt/qt_convert.h"
#include "widgets/widgets.h"

using namespace veltrane::widgets;

namespace {

// Counts the events of one type that reach each watched widget.
class EventCounter final : public QObject {
 public:
  explicit EventCounter(QEvent::Type type) : type_(type) {}
  // Covers the widget and the descendants it has at this moment. Children created later are not
  // counted, so call it once the form is complete.
  void Watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
  }
  // Looks up without inserting, so asking about a widget that had no event gives 0 and leaves the
  // map unchanged.
  int Count(QObject* widget) const {
    auto it = counts_.find(widget);
    return it == counts_.end() ? 0 : it->second;
  }
  int Total() const {
    int total = 0;
    for (const auto& entry : counts_) total += entry.second;
    return total;
  }
  // Forgets the numbers but leaves the filters installed, so counting goes on from zero.
  void Reset() { counts_.clear(); }

 protected:
  // Returning false passes the event on, so the widget behaves as it would unwatched. An event
  // stopped before it reaches the object's filters is not counted, which the hint test relies on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == type_) ++counts_[watched];
    return false;
  }

 private:
  QEvent::Type type_;
  std::map<QObject*, int> counts_;
};

// A form with one control of each kind that the window uses.
struct Window {
  // Only the form is named here; the other controls are built by their member initializers in
  // declaration order, so each container exists before the controls placed in it.
  explicit Window(QtApplication& app) : form(app, "Form1") {
    form.SetClientSize(351, 382);
    form.SetColor(colors::Red);
    panel.SetBounds(4, 4, 343, 257);
    group.SetBounds(4, 28, 200, 200);
    group.SetCaption("Time");
    lamp.SetBounds(4, 14, 153, 31);
    lamp.SetCaption("Deactivated");
    // A group index together with AllowAllUp makes the lamp latch on one click and release on the
    // next, although it is alone in its group.
    lamp.SetGroupIndex(1);
    lamp.SetAllowAllUp(true);
    check.SetBounds(6, 50, 141, 17);
    check.SetCaption("Star&t minimized");
    radio1.SetBounds(6, 70, 79, 17);
    radio1.SetCaption("&ShutDown");
    radio2.SetBounds(6, 90, 79, 17);
    radio2.SetCaption("&Reboot");
    label.SetBounds(6, 110, 60, 13);
    label.SetCaption("Hour");
    edit.SetBounds(6, 130, 155, 21);
    // Shorter than the texts used in the edit test, so that both typing past the limit and a
    // program text beyond it are exercised.
    edit.SetMaxLength(5);
    spin.SetBounds(6, 160, 43, 30);
    // Hours of a day. The spin tests count on both ends: a step from 23 or a page from 20 must
    // stop at 23.
    spin.SetRange(0, 23);
    // Sits directly on the form, below the panel that ends at y 261, so a change inside the group
    // box gives it no reason to repaint.
    far.SetBounds(260, 300, 80, 17);
    far.SetCaption("Far away");
  }

  // Keep the containers above their contents: members are destroyed in reverse order, so the
  // controls go before the group box, the panel and the form.
  Form form;
  Panel panel{form, "Panel1"};
  GroupBox group{panel, "GroupBox1"};
  SpeedButton lamp{group, "SpeedButton3"};
  CheckBox check{group, "CheckBox1"};
  RadioButton radio1{group, "ShutDown"};
  RadioButton radio2{group, "Reboot"};
  Label label{group, "Label12"};
  Edit edit{group, "UsernameEdit"};
  SpinEdit spin{group, "SpinEdit1"};
  CheckBox far{form, "CheckBox2"};
};

// Qt's drawing threads come from a pool made on first use; its threads carry this name.
int PooledThreads() {
  // Reads the name of each thread of this process from Linux's /proc. Where that directory does
  // not exist the list is empty and the result is 0.
  int count = 0;
  const QDir tasks("/proc/self/task");
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + "/comm"));
    // A thread can end between the listing and the open; it is then passed over. The trim is
    // needed because the kernel ends the name with a newline. The name compared has 15 characters,
    // just the most that Linux keeps for a thread.
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)") ++count;
  }
  return count;
}

// Gives the widget behind a control as the expected Qt class, or null when it is of another class,
// so a test also finds out that the control is built on the right widget.
template <typename W>
W* Real(const Component& component) {
  return qobject_cast<W*>(QtApplication::WidgetOf(component));
}

}  // namespace

class QtControlsTest : public QObject {
  Q_OBJECT

 private:
  int argc_ = 0;
  std::unique_ptr<QtApplication> app_;
  int beeps_ = 0;

  // Waits for the window to be exposed, then runs the event loop for 50 ms more so that paints
  // still queued are done before a test counts events or sends input.
  void ShowAndSettle(Window& window) {
    window.form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(QtApplication::WidgetOf(window.form)));
    QTest::qWait(50);
  }

 private slots:
  // Qt Test calls this before each test function and cleanup after it. A test's Window is local to
  // the function, so its controls are gone before cleanup destroys the application they were made
  // with.
  void init() {
    app_ = std::make_unique<QtApplication>(argc_, nullptr);
    beeps_ = 0;
    // The hook holds a pointer to this test object, which outlives the application because cleanup
    // drops the latter first.
    app_->SetBeepHook([this] { ++beeps_; });
  }
  void cleanup() { app_.reset(); }

  void mouseClickLatchesBeforeTheHandlerAndProgramClickDoesNot() {
    Window window(*app_);
    ShowAndSettle(window);
    std::vector<bool> seen;
    window.lamp.OnClick = [&] { seen.push_back(window.lamp.Down()); };
    auto* button = Real<QToolButton>(window.lamp);
    QVERIFY(button != nullptr);
    // Tab reaches a flat button; a click does not focus it.
    QCOMPARE(button->focusPolicy(), Qt::TabFocus);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QTest::mouseClick(button, Qt::LeftButton);
    window.lamp.Click();
    // The first mouse click latches before OnClick runs, so the handler sees true; the second
    // releases and it sees false. Click() runs the handler without toggling, so it sees false
    // again; had it toggled, the third entry would be true.
    QCOMPARE(seen, (std::vector<bool>{true, false, false}));
    QVERIFY(!button->isChecked());
  }

  void aLampShowsItsPressedPictureWhileHeldAndItsDownPictureWhenLatched() {
    Window window(*app_);
    // The 64 entries are the 8 x 8 pixels, all of one colour, so it does not matter which pixel of
    // the picture the test hits.
    const auto solid = [](std::uint32_t argb) { return Bitmap{8, 8, std::vector(64, argb)}; };
    constexpr std::uint32_t kUp = 0xFF00FF00, kGreyed = 0xFF808080, kPressed = 0xFF0000FF,
                            kDown = 0xFFFFFF00;
    // Without a caption the picture has the button to itself and covers the centre, where the
    // pixel is read.
    window.lamp.SetCaption("");
    window.lamp.SetGlyph(Glyph{{solid(kUp), solid(kGreyed), solid(kPressed), solid(kDown)}});
    ShowAndSettle(window);
    auto* button = Real<QToolButton>(window.lamp);
    QVERIFY(button != nullptr);
    // grab() draws the widget at once into a pixmap, so the state can be read directly after each
    // action without waiting for a paint event.
    const auto centre = [button] {
      return button->grab().toImage().pixel(button->width() / 2, button->height() / 2);
    };
    QCOMPARE(centre(), QRgb{kUp});
    // Press and release are sent apart, because the pressed picture is there only between them;
    // the release then latches the lamp.
    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(centre(), QRgb{kPressed});
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(centre(), QRgb{kDown});
    // The lamp is still latched here, so this also shows that the greyed picture wins over the
    // down picture.
    window.lamp.SetEnabled(false);
    QCOMPARE(centre(), QRgb{kGreyed});
  }

  // Every pixel in its own place, alpha kept: a picture wider than it is high, all different.
  void aPictureBecomesAQImagePixelForPixel() {
    // The values are row by row, so At(2, 0) is 0x00708090. That pixel has colour bits under an
    // alpha of 0, which a premultiplied image would lose; the comparison therefore needs a format
    // that stores alpha and colour apart.
    const Bitmap picture{3,
                         2,
                         {0xFF102030, 0x80405060, 0x00708090,  //
                          0xFFA0B0C0, 0x11D0E0F0, 0xFF000001}};
    const QImage image = ToQImage(picture);
    QCOMPARE(image.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) QCOMPARE(image.pixel(x, y), QRgb{picture.At(x, y)});
    }
  }

  void aButtonsFontColourShowsOnItsCaption() {
    Window window(*app_);
    ShowAndSettle(window);
    // The limits leave room for smoothed letter edges, which blend red with the background and are
    // not pure red.
    auto redPixels = [&window] {
      const QImage image = QtApplication::WidgetOf(window.lamp)->grab().toImage();
      int count = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++count;
        }
      }
      return count;
    };
    // The form behind is red too, so a zero here also shows that its colour does not come through
    // into the button's picture and spoil the later count.
    QCOMPARE(redPixels(), 0);
    Font abort;
    abort.bold = true;
    abort.points = 13;
    abort.color = colors::Red;
    window.lamp.SetCaption("&Abort!");
    window.lamp.SetFont(abort);
    QVERIFY(redPixels() > 20);
    // 13 points at 96 dots per inch are 13 * 96 / 72 = 17.33 pixels, rounded to 17.
    QCOMPARE(QtApplication::WidgetOf(window.lamp)->font().pixelSize(), 17);
  }

  // Each control shows the font it has, the same as its container's (another colour) or its
  // own, and keeps it when a container's font changes later.
  void everyControlShowsItsOwnFontThroughItsContainersChanges() {
    Window window(*app_);
    auto fontOf = [](const char* face, int pixels, bool bold, Color color) {
      Font font;
      font.face = face;
      font.pixels = pixels;
      font.bold = bold;
      font.color = color;
      return font;
    };
    // The navy and black fonts differ in colour alone, which a QFont does not hold. To Qt a
    // control in boldBlack has the same font as its group box in boldNavy, yet it must keep it as
    // its own when the group box turns larger.
    const Font boldNavy = fontOf("Arial", 11, true, colors::Navy);
    const Font boldBlack = fontOf("Arial", 11, true, colors::Black);
    const Font large = fontOf("Arial", 16, false, colors::Black);
    struct Step {
      const char* what;
      Control* control;
      Font font;
    };
    // The steps build on one another, so their order matters. Fonts are set both before and after
    // the window is shown, and containers change after their contents. The radio button, the spin
    // edit and the far check box never get a font and must go on showing the one they report.
    const std::vector<Step> steps = {
        {"the group box bold", &window.group, boldNavy},
        {"its controls the same font in black", &window.check, boldBlack},
        {"", &window.label, boldBlack},
        {"", &window.lamp, boldBlack},
        {"", &window.edit, boldBlack},
        {"the panel the same font too", &window.panel, boldBlack},
        {"show", nullptr, {}},
        {"the group box larger, regular", &window.group, large},
        {"the panel larger", &window.panel, large},
        {"the group box bold again", &window.group, boldNavy},
        {"the panel back", &window.panel, boldBlack},
        {"the form larger", &window.form, large},
    };
    const std::vector<Control*> controls = {
        &window.form,   &window.panel, &window.group, &window.lamp, &window.check,
        &window.radio1, &window.label, &window.edit,  &window.spin, &window.far};
    for (const Step& step : steps) {
      // A step without a control stands for showing the window; the check below runs after it too,
      // since Qt may settle a widget's font when it is first shown.
      if (step.control == nullptr) {
        ShowAndSettle(window);
      } else {
        step.control->SetFont(step.font);
      }
      for (const Control* control : controls) {
        // What is expected is worked out anew from the font the control reports, with the same
        // families and pixel ratio, so the test needs no table of results for each step.
        const QFont expected = ToQFont(control->GetFont(), ToQString(app_->MsSansSerifFamily()),
                                       ToQString(app_->MsSansSerifStandInFamily()),
                                       QtApplication::WidgetOf(*control)->devicePixelRatioF());
        const QFont shown = QtApplication::WidgetOf(*control)->font();
        if (shown.pixelSize() != expected.pixelSize() || shown.bold() != expected.bold() ||
            shown.family() != expected.family()) {
          QFAIL(qPrintable(QStringLiteral("after \"%1\": %2 shows %3 px%4, has %5 px%6")
                               .arg(QString::fromLatin1(step.what))
                               .arg(ToQString(control->Name()))
                               .arg(shown.pixelSize())
                               .arg(shown.bold() ? " bold" : "")
                               .arg(expected.pixelSize())
                               .arg(expected.bold() ? " bold" : "")));
        }
      }
    }
  }

  void captionsLoseTheirAcceleratorMarksOnly() {
    struct Case {
      const char* name;
      const char* caption;
      const char* plain;
    };
    const Case cases[] = {{"empty", "", ""},
                          {"none", "Timer mode", "Timer mode"},
                          {"leading mark", "&Abort!", "Abort!"},
                          {"inner mark", "Sh&ut", "Shut"},
                          {"doubled stays one", "Fish && Chips", "Fish & Chips"},
                          {"trailing mark", "Now&", "Now"},
                          {"tripled keeps the first two", "&&&", "&&"}};
    for (const Case& c : cases) {
      QVERIFY2(WithoutAcceleratorMarks(QString::fromUtf8(c.caption)) == QString::fromUtf8(c.plain),
               c.name);
    }
  }

  void radioClickSelectsAndNeverClears() {
    Window window(*app_);
    ShowAndSettle(window);
    // Set by the program so that the click on the other button has a selection to take away;
    // control and widget are both asked, as each could lag behind the other.
    window.radio1.SetChecked(true);
    QTest::mouseClick(Real<QRadioButton>(window.radio2), Qt::LeftButton);
    QVERIFY(window.radio2.Checked());
    QVERIFY(!window.radio1.Checked());
    QVERIFY(!Real<QRadioButton>(window.radio1)->isChecked());
    // A second click on the selected button must leave it selected, unlike a check box, which
    // would toggle.
    QTest::mouseClick(Real<QRadioButton>(window.radio2), Qt::LeftButton);
    QVERIFY(window.radio2.Checked());
    QVERIFY(Real<QRadioButton>(window.radio2)->isChecked());
  }

  void spinEditBeepsAtTypedCharactersAndStepsWithinItsRange() {
    Window window(*app_);
    ShowAndSettle(window);
    // One below the top of the range: the first Up reaches 23 and the second has to stay there.
    window.spin.SetValue(22);
    auto* spin = Real<QSpinBox>(window.spin);
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_5);
    QTest::keyClick(spin, Qt::Key_A);
    QTest::keyClick(spin, Qt::Key_Backspace);
    // The digit, the letter and Backspace are each refused with one beep, and the text stays "22".
    QCOMPARE(beeps_, 3);
    QCOMPARE(window.spin.Value(), 22);
    QCOMPARE(spin->text(), QStringLiteral("22"));
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(window.spin.Value(), 23);
    window.spin.SetValue(0);
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(window.spin.Value(), 0);
    QCOMPARE(spin->text(), QStringLiteral("0"));
    // Steps that stop at an end of the range are silent; the count is still that of the three
    // refused keys.
    QCOMPARE(beeps_, 3);
    // Delete would leave "2" of "12": refused like the typed characters.
    window.spin.SetValue(12);
    // Home sets the lowest value, 0, instead of moving the cursor as it would in a text field.
    QTest::keyClick(spin, Qt::Key_Home);
    QCOMPARE(window.spin.Value(), 0);
    window.spin.SetValue(12);
    // The cursor is put before the "1" so that Delete has a character to remove; at the end of the
    // text it would have nothing to do.
    spin->findChild<QLineEdit*>()->setCursorPosition(0);
    QTest::keyClick(spin, Qt::Key_Delete);
    QCOMPARE(beeps_, 4);
    QCOMPARE(spin->text(), QStringLiteral("12"));
    QCOMPARE(window.spin.Value(), 12);
  }

  // 21:45 takes a few presses, not 66: the keys reach the SpinEdit and show its value.
  void spinEditPagesByTenAndGoesToTheEndsOfItsRange() {
    Window window(*app_);
    ShowAndSettle(window);
    window.spin.SetValue(0);
    auto* spin = Real<QSpinBox>(window.spin);
    spin->setFocus();
    // Each press starts from the value the one before it left. A page is ten, cut to the range: 20
    // + 10 stops at 23, and from there a page down gives 13, not 10.
    const struct {
      Qt::Key key;
      int after;
    } presses[] = {{Qt::Key_PageUp, 10},   {Qt::Key_PageUp, 20}, {Qt::Key_PageUp, 23},
                   {Qt::Key_PageDown, 13}, {Qt::Key_Home, 0},    {Qt::Key_End, 23}};
    for (const auto& press : presses) {
      QTest::keyClick(spin, press.key);
      QCOMPARE(window.spin.Value(), press.after);
      QCOMPARE(spin->text(), QString::number(press.after));
    }
    QCOMPARE(beeps_, 0);
  }

  // "1" and a pasted "9" would make 19; a pasted "007" three characters. Only X11 pastes its
  // selection at a middle click: ctest runs this case once more on Xvfb.
  void spinEditRefusesThePastedSelection() {
    if (!QApplication::clipboard()->supportsSelection())
      QSKIP("this platform has no selection to paste");
    Window window(*app_);
    ShowAndSettle(window);
    window.spin.SetValue(1);
    auto* spin = Real<QSpinBox>(window.spin);
    QLineEdit* line = spin->findChild<QLineEdit*>();
    QVERIFY(line != nullptr);
    // Near the right edge, so the click puts the cursor behind the "1" and a paste would append.
    // The resulting 19 lies within 0 to 23, so the range alone would not refuse it.
    const QPoint end(line->width() - 2, line->height() / 2);
    for (const char* pasted : {"9", "007"}) {
      QApplication::clipboard()->setText(QString::fromLatin1(pasted), QClipboard::Selection);
      QTest::mouseClick(line, Qt::MiddleButton, Qt::NoModifier, end);
      QCOMPARE(spin->text(), QStringLiteral("1"));
      QCOMPARE(window.spin.Value(), 1);
    }
  }

  // One notch of the wheel is one step, with Ctrl held or not.
  void spinEditWheelStepsByOne() {
    Window window(*app_);
    ShowAndSettle(window);
    window.spin.SetValue(5);
    auto* spin = Real<QSpinBox>(window.spin);
    const QPointF centre(spin->width() / 2, spin->height() / 2);
    struct Notch {
      int angle;
      Qt::KeyboardModifiers modifiers;
      int expected;
    };
    // Qt gives wheel angles in eighths of a degree, and 120 is one usual notch. A plain QSpinBox
    // steps by ten while Ctrl is held, so without special handling the second notch would go from
    // 6 to 16 instead of 7.
    const Notch notches[] = {{120, Qt::NoModifier, 6},
                             {120, Qt::ControlModifier, 7},
                             {-120, Qt::ControlModifier, 6},
                             {-120, Qt::NoModifier, 5}};
    for (const Notch& notch : notches) {
      QWheelEvent wheel(centre, spin->mapToGlobal(centre), QPoint(), QPoint(0, notch.angle),
                        Qt::NoButton, notch.modifiers, Qt::NoScrollPhase, false);
      // Sent straight to the widget and handled before the call returns, so neither the real
      // pointer position nor a wait plays a part.
      QApplication::sendEvent(spin, &wheel);
      QCOMPARE(window.spin.Value(), notch.expected);
    }
  }

  void editLimitsTypingButNotTheProgramAndMasksWithStars() {
    Window window(*app_);
    ShowAndSettle(window);
    auto* line = Real<QLineEdit>(window.edit);
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("abcdefgh"));
    // Eight characters are typed and the limit of 5 keeps the first five.
    QCOMPARE(QString::fromStdString(window.edit.Text()), QStringLiteral("abcde"));
    // A QLineEdit cuts even a program's text to its maximum length, so the control has to keep its
    // typing limit from applying here; all 18 characters must arrive.
    window.edit.SetText("a much longer name");
    QCOMPARE(line->text(), QStringLiteral("a much longer name"));
    window.edit.SetPasswordChar('*');
    // One star for each of the 18 characters. displayText() is what the user sees.
    QCOMPARE(line->displayText(), QString(18, QLatin1Char('*')));
  }

  void hintsShowWithLineBreaksAndOnlyWhileSwitchedOn() {
    Window window(*app_);
    ShowAndSettle(window);
    window.group.SetHint("Delays this shutdown for\r\nhours-minutes-seconds.");
    auto* group = QtApplication::WidgetOf(window.group);
    // The carriage return is gone and only the line feed remains as the line break.
    QCOMPARE(group->toolTip(), QStringLiteral("Delays this shutdown for\nhours-minutes-seconds."));
    EventCounter tooltips(QEvent::ToolTip);
    group->installEventFilter(&tooltips);
    // Asks for the hint directly, without hovering over the widget and waiting for the tooltip
    // delay.
    auto ask = [group] {
      QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), group->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(group, &event);
    };
    ask();
    QCOMPARE(tooltips.Count(group), 1);
    app_->SetShowHint(false);
    ask();
    // This filter was installed last on the group box, so it runs first among that widget's
    // filters. The count can stay at 1 only if the event is stopped before the widget's filters
    // are reached.
    QCOMPARE(tooltips.Count(group), 1);
    app_->SetShowHint(true);
    ask();
    QCOMPARE(tooltips.Count(group), 2);
  }

  void settingEveryControlToWhatItHoldsRepaintsNothing() {
    Window window(*app_);
    window.check.SetChecked(true);
    window.spin.SetValue(7);
    window.edit.SetText("user");
    ShowAndSettle(window);
    EventCounter paints(QEvent::Paint);
    paints.Watch(QtApplication::WidgetOf(window.form));
    // The wait at the end matters: update requests are queued, and a paint that came after the
    // count was read would go unnoticed.
    auto rewrite = [&] {
      window.form.SetCaption("Veltrane 2.0.2");
      window.group.SetCaption("Time");
      window.lamp.SetCaption("Deactivated");
      window.lamp.SetDown(false);
      window.check.SetChecked(true);
      window.radio1.SetChecked(false);
      window.label.SetCaption("Hour");
      window.edit.SetText("user");
      window.edit.SetEnabled(true);
      window.spin.SetValue(7);
      // The value is 7 again, the one the control already holds.
      window.spin.SetValue(99 - 92);
      window.far.SetChecked(false);
      app_->UpdateWindow(window.form);
      QTest::qWait(50);
    };
    // The first round may still change something, such as the form's caption, so its paints are
    // discarded. Only the second round writes nothing but values already held.
    rewrite();
    paints.Reset();
    rewrite();
    QCOMPARE(paints.Total(), 0);
    window.check.SetChecked(false);
    app_->UpdateWindow(window.form);
    QTest::qWait(50);
    // Shows that the counter does see paints, without which the zero above would prove nothing,
    // and that a change repaints the check box without its neighbours.
    QVERIFY(paints.Count(QtApplication::WidgetOf(window.check)) > 0);
    QCOMPARE(paints.Count(QtApplication::WidgetOf(window.far)), 0);
    QCOMPARE(paints.Count(QtApplication::WidgetOf(window.spin)), 0);
  }

  void aTallGroupBoxLooksAsTheStyleDrawsItWithoutDrawingThreads() {
    Window window(*app_);
    window.group.SetColor(colors::Yellow);
    window.group.SetBounds(3, 2, 337, 253);
    ShowAndSettle(window);
    // Has to come before the plain group box is drawn, since Qt's own drawing may start the pool.
    // The count is for the whole process, so pool threads started by an earlier test would show up
    // here as well.
    QCOMPARE(PooledThreads(), 0);

    auto* ours = Real<QGroupBox>(window.group);
    QVERIFY(ours != nullptr);
    // The reference is an ordinary QGroupBox with the same title, font, palette and size, so any
    // differing pixel comes from the way the control draws itself.
    QGroupBox plain(ours->title());
    plain.setFont(ours->font());
    plain.setPalette(ours->palette());
    plain.setAutoFillBackground(true);
    plain.resize(ours->size());
    const auto frameOf = [](QWidget& box) {
      QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
      // Magenta stays visible wherever nothing is painted, so a gap left in one of the two
      // pictures makes them differ.
      image.fill(Qt::magenta);
      // The flags leave out DrawChildren: our group box holds controls and the plain one has none,
      // so only the boxes themselves are compared.
      box.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
      return image;
    };
    const QImage banded = frameOf(*ours);
    const QImage whole = frameOf(plain);
    QCOMPARE(banded.size(), QSize(337, 253));
    QVERIFY(banded == whole);
  }

  void msSansSerifIsLoadedWhenTheWineFontIsInstalled() {
    if (!QFileInfo::exists(QString::fromLatin1(kWineMsSansSerifPath))) {
      QSKIP("fonts-wine is not installed");
    }
    QCOMPARE(QString::fromStdString(app_->MsSansSerifFamily()), QStringLiteral("MS Sans Serif"));
    Window window(*app_);
    // QFontInfo tells which font Qt really found, while QFont::family() would only repeat the name
    // that was asked for.
    QCOMPARE(QFontInfo(QtApplication::WidgetOf(window.label)->font()).family(),
             QStringLiteral("MS Sans Serif"));
    // Its letters are not joined: "TM" stays two letters, not a trademark sign.
    const QFontMetrics metrics(QtApplication::WidgetOf(window.label)->font());
    QCOMPARE(
        metrics.horizontalAdvance(QStringLiteral("TM")),
        metrics.horizontalAdvance(QLatin1Char('T')) + metrics.horizontalAdvance(QLatin1Char('M')));
    // The file has only the 11-pixel size: a larger one comes from the stand-in.
    if (QFontDatabase::hasFamily(QString::fromLatin1(kMsSansSerifStandIn)))
      QCOMPARE(QString::fromStdString(app_->MsSansSerifStandInFamily()),
               QString::fromLatin1(kMsSansSerifStandIn));
    Font large;
    large.pixels = 16;
    window.label.SetFont(large);
    const QFontInfo shown(QtApplication::WidgetOf(window.label)->font());
    QCOMPARE(shown.family(), QString::fromStdString(app_->MsSansSerifStandInFamily()));
    QCOMPARE(shown.pixelSize(), 16);
    // Nor a bold face: bold text comes from the stand-in too, so that it is drawn bold.
    Font bold;
    bold.bold = true;
    window.label.SetFont(bold);
    const QFontInfo shownBold(QtApplication::WidgetOf(window.label)->font());
    QCOMPARE(shownBold.family(), QString::fromStdString(app_->MsSansSerifStandInFamily()));
    QVERIFY(shownBold.bold());
    // A file that cannot be loaded gives an empty family name.
    QCOMPARE(LoadApplicationFont(QStringLiteral("/nonexistent/font.ttf")), QString());
  }

  // The face without outlines has its 11 pixels on the screen; scaled (ctest runs this case
  // again at QT_SCALE_FACTOR 1.25, 1.5 and 2) its letters would be spread over a larger
  // size, so the controls' text and the application's (tooltips, the Info dialog) come from
  // the stand-in, at the control's logical size.
  void msSansSerifBitmapFaceOnlyAtItsOwnDevicePixels() {
    if (!QFileInfo::exists(QString::fromLatin1(kWineMsSansSerifPath))) {
      QSKIP("fonts-wine is not installed");
    }
    Window window(*app_);
    QWidget* label = QtApplication::WidgetOf(window.label);
    const bool unscaled = qFuzzyCompare(label->devicePixelRatioF(), qreal{1});
    const QString wanted = unscaled ? QStringLiteral("MS Sans Serif")
                                    : QString::fromStdString(app_->MsSansSerifStandInFamily());
    QCOMPARE(QFontInfo(label->font()).family(), wanted);
    // The size is in logical pixels and stays 11 at every scale; at a factor of 1.5 that is 16.5
    // pixels on the device, which the bitmap face does not have.
    QCOMPARE(label->font().pixelSize(), 11);
    // Asked separately from the label: the application's ratio is the highest among the screens,
    // while the label's is that of its own window.
    const bool appUnscaled = qFuzzyCompare(qApp->devicePixelRatio(), qreal{1});
    QCOMPARE(QFontInfo(QApplication::font()).family(),
             appUnscaled ? QStringLiteral("MS Sans Serif")
                         : QString::fromStdString(app_->MsSansSerifStandInFamily()));
    // Makes sure the scaled runs really are scaled. If the factor were ignored, the checks above
    // would just take the unscaled branch again and pass.
    const qreal wantedRatio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                  ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                  : 1.0;
    QCOMPARE(label->devicePixelRatioF(), wantedRatio);
  }
};

// The QApplication is declared first so that it outlives the test object. It takes out the
// arguments meant for Qt, and qExec reads the rest, such as the name of a single test to run; its
// result, the number of failures, becomes the exit code.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QtControlsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qt_controls_test.moc"
