/*
 * Checks the form controls from three sides: their own properties, the pixels they draw, and what
 * their accessibility interfaces report. The slots build their controls afresh, mostly in a plain
 * window that ShowActive shows and activates where focus or counted paints matter; a slot ending
 * in _data feeds rows to the slot of the same name. Message boxes and folder dialogs are answered
 * by the scripted presenter that init installs before each row, so nothing waits for a user. The
 * last two tests read controls from a text description instead, into a form whose properties
 * receive them.
 */
#include "controls/Buttons.h"
#include "controls/ExtCtrls.h"
#include "controls/Gauges.h"
#include "controls/LMDBrowseEdit.h"
#include "controls/StdCtrls.h"
#include "forms/Application.h"
#include "forms/FormReader.h"
#include "forms/Forms.h"
#include "rtl/Text.h"
#include "tests/common/EventCounter.h"
#include "tests/common/ScreenReader.h"
#include "tests/common/ScriptedPresenter.h"
#include "tests/common/TemporaryFolder.h"
#include "tests/common/TestMain.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleHints>
#include <QToolButton>
#include <QWindow>
#include <optional>

Q_DECLARE_METATYPE(QAccessible::Role)

namespace {

// Also notes the folder dialog's owner.
class TRecordingPresenter : public TScriptedPresenter {
public:
    // The owner is noted before the scripted answer is taken, so it is known after a Cancel too.
    bool BrowseForFolder(QWidget *owner, std::string &path) override {
        Owner = owner;
        return TScriptedPresenter::BrowseForFolder(owner, path);
    }
    QWidget *Owner = nullptr;
};

// Shows a window, makes it the active one and lets it be drawn.
bool ShowActive(QWidget &window) {
    // Running the pending events gets the first exposure and paint over with, so that paints
    // counted afterwards come from the test's own calls. Callers have to check the result: no
    // widget holds the focus in a window that is not active.
    window.show();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    return window.windowHandle()->isExposed() && window.isActiveWindow();
}

// One fixed format without alpha lets every pixel be compared with a plain qRgb value, whatever
// format the grab comes in.
QImage Render(QWidget &widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QAccessibleInterface *Accessible(QObject *control) {
    return QAccessible::queryAccessibleInterface(control);
}

// A name other than the two tested for gives a panel, so a table row for a further class needs a
// branch here.
TControl *MakeControl(const QByteArray &className, QWidget *parent) {
    if (className == "TLabel")
        return new TLabel(parent);
    if (className == "TSpeedButton")
        return new TSpeedButton(parent);
    return new TPanel(parent);
}

} // namespace

// The form for the description tests. Nothing here sets the pointers: ReadComponent has to fill
// them, matching each object's name in the description to the property of that name, and
// ButtonClick is a slot so that the description can name it as a handler.
class TFrm_Controls : public TForm {
    Q_OBJECT
    Q_PROPERTY(TPanel *Panel MEMBER Panel)
    Q_PROPERTY(TSpeedButton *Button MEMBER Button)
    Q_PROPERTY(TLabel *Label1 MEMBER Label1)
    Q_PROPERTY(TCheckBox *Check MEMBER Check)
    Q_PROPERTY(TLMDBrowseEdit *Edit MEMBER Edit)
    Q_PROPERTY(TGauge *Gauge MEMBER Gauge)
public:
    TPanel *Panel = nullptr;
    TSpeedButton *Button = nullptr;
    TLabel *Label1 = nullptr;
    TCheckBox *Check = nullptr;
    TLMDBrowseEdit *Edit = nullptr;
    TGauge *Gauge = nullptr;
    QObject *ClickedBy = nullptr;
public slots:
    void ButtonClick(QObject *Sender) { ClickedBy = Sender; }
};

class TestControls : public QObject {
    Q_OBJECT
    TScriptedPresenter *presenter = nullptr;

private slots:
    // Qt Test calls this before every row, so box logs, answers and dialog counts do not carry
    // over from one row to the next.
    void init() { presenter = &InstallScriptedPresenter(); }

    // --- TGauge -------------------------------------------------------------

    void gaugeLimitsProgressAndShowsPercent_data() {
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QList<int>>("progress");
        QTest::addColumn<QList<int>>("percent");
        QTest::newRow("default range")
            << 100 << QList<int>{100} << QList<int>{100} << QList<int>{100};
        QTest::newRow("above the maximum")
            << 37 << QList<int>{100} << QList<int>{37} << QList<int>{100};
        // With the maximum at 0, the same as the minimum, there is no range to divide by; progress
        // and percentage are both 0 for a position above, below or at it.
        QTest::newRow("empty range")
            << 0 << QList<int>{5, -3, 0} << QList<int>{0, 0, 0} << QList<int>{0, 0, 0};
        // The percentage is cut, not rounded: 2 of 3 is 66.67 and reads 66. A full bar still reads
        // 100.
        QTest::newRow("thirds truncated")
            << 3 << QList<int>{1, 2, 3} << QList<int>{1, 2, 3} << QList<int>{33, 66, 100};
        QTest::newRow("below the minimum")
            << 100 << QList<int>{50, -5} << QList<int>{50, 0} << QList<int>{50, 0};
        // The percentage needs a product wider than 32 bits: 1073741824 times 100 is 107374182400.
        // Just over half of the maximum, it then reads 50.
        QTest::newRow("no overflow at the top")
            << 2147483647 << QList<int>{2147483647, 1073741824}
            << QList<int>{2147483647, 1073741824} << QList<int>{100, 50};
    }
    void gaugeLimitsProgressAndShowsPercent() {
        QFETCH(int, maxValue);
        QFETCH(QList<int>, positions);
        QFETCH(QList<int>, progress);
        QFETCH(QList<int>, percent);
        TGauge gauge(nullptr);
        gauge.SetMaxValue(maxValue);
        for (qsizetype i = 0; i < positions.size(); ++i) {
            gauge.SetProgress(positions[i]);
            QCOMPARE(gauge.Progress(), progress[i]);
            QCOMPARE(gauge.PercentDone(), percent[i]);
        }
    }

    // Lowering the maximum to 50 pulls the progress of 80 down with it, and raising it to 200 does
    // not bring the 80 back: 50 of 200 is 25 percent.
    void gaugeMaximumCarriesProgress() {
        TGauge gauge(nullptr);
        gauge.SetProgress(80);
        gauge.SetMaxValue(50);
        QCOMPARE(gauge.Progress(), 50);
        QCOMPARE(gauge.PercentDone(), 100);
        gauge.SetMaxValue(200);
        QCOMPARE(gauge.Progress(), 50);
        QCOMPARE(gauge.PercentDone(), 25);
        gauge.SetMaxValue(0);
        QCOMPARE(gauge.Progress(), 0);
        QCOMPARE(gauge.PercentDone(), 0);
    }

    // A refused maximum must leave no trace: the default of 100 and the progress of 40 are both
    // still there after the error.
    void gaugeMaximumBelowMinimumFails() {
        TGauge gauge(nullptr);
        gauge.SetProgress(40);
        try {
            gauge.SetMaxValue(-1);
            QFAIL("no error");
        } catch (const EInvalidOperation &e) {
            QCOMPARE(e.Message(), std::string("Value must be between 1 and 2147483647"));
        }
        QCOMPARE(gauge.MaxValue(), 100);
        QCOMPARE(gauge.Progress(), 40);
    }

    // Drawing happens inside the call, and only when the percentage shown
    // changes (or the maximum does).
    void gaugeDrawsAtOnceOnlyForAChange_data() {
        // setMax tells which setter receives value; paints is the number of paint events that this
        // one call has to cause.
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("setMax");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("paints");
        QTest::newRow("same position") << 100 << 40 << false << 40 << 0;
        // 10 and 19 of 1000 are 1.0 and 1.9 percent, both shown as 1, so there is nothing new to
        // draw.
        QTest::newRow("same percentage") << 1000 << 10 << false << 19 << 0;
        QTest::newRow("limited to the same") << 100 << 100 << false << 150 << 0;
        QTest::newRow("new percentage") << 100 << 10 << false << 11 << 1;
        QTest::newRow("same maximum") << 100 << 10 << true << 100 << 0;
        // 0 of 100 and 0 of 200 are both 0 percent, yet a new maximum draws regardless.
        QTest::newRow("new maximum") << 100 << 0 << true << 200 << 1;
    }
    void gaugeDrawsAtOnceOnlyForAChange() {
        QFETCH(int, maxValue);
        QFETCH(int, progress);
        QFETCH(bool, setMax);
        QFETCH(int, value);
        QFETCH(int, paints);
        QWidget window;
        window.resize(200, 40);
        auto *gauge = new TGauge(&window);
        gauge->setGeometry(10, 10, 150, 20);
        gauge->SetMaxValue(maxValue);
        gauge->SetProgress(progress);
        QVERIFY(ShowActive(window));
        // Counting starts only once the window is up, so its first paints are left out.
        TEventCounter counter(gauge, QEvent::Paint);
        if (setMax)
            gauge->SetMaxValue(value);
        else
            gauge->SetProgress(value);
        // Compared twice on purpose: the first time shows that the paint happened inside the
        // setter, with no event loop run, the second that no further paint was left in the queue.
        QCOMPARE(counter.Count, paints);
        QCoreApplication::processEvents();
        QCOMPARE(counter.Count, paints);
    }

    void gaugeBarLength_data() {
        // The bar is the inner width times the percentage, cut to whole pixels: 1 percent of 50 is
        // 0.5 and draws nothing, 33 percent is 16.5 and draws 16. The progress is the percentage
        // here, as the maximum stays at 100.
        QTest::addColumn<int>("innerWidth");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("bar");
        QTest::newRow("half") << 100 << 50 << 50;
        QTest::newRow("under a pixel") << 50 << 1 << 0;
        QTest::newRow("truncated") << 50 << 33 << 16;
        QTest::newRow("full") << 100 << 100 << 100;
    }
    void gaugeBarLength() {
        QFETCH(int, innerWidth);
        QFETCH(int, progress);
        QFETCH(int, bar);
        TGauge gauge(nullptr);
        gauge.resize(innerWidth + 2, 30);
        gauge.SetProgress(progress);
        const QImage image = Render(gauge);
        // Row 1 lies above the text.
        for (int x = 1; x <= innerWidth; ++x)
            QCOMPARE(image.pixel(x, 1), x <= bar ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        for (const QPoint frame : {QPoint(0, 0), QPoint(0, 29), QPoint(innerWidth + 1, 15)})
            QCOMPARE(image.pixel(frame), qRgb(0, 0, 0));
    }

    void gaugeTextInvertsWhatLiesBeneath() {
        TGauge gauge(nullptr);
        QFont font = gauge.font();
        font.setPixelSize(16);
        gauge.setFont(font);
        // 102 pixels leave 100 inside the frame, and at 50 percent the bar covers columns 1 to 50,
        // so its end falls within the text.
        gauge.resize(102, 30);
        gauge.SetProgress(50);
        const QImage image = Render(gauge);
        int whiteOnBar = 0, blackOnWhite = 0;
        for (int y = 2; y < 28; ++y)
            for (int x = 1; x <= 100; ++x) {
                // Bright pixels on the bar and dark ones beside it can only come from the text.
                // The limits, above 200 and below 55, leave out the blended pixels at the edges of
                // the glyphs, and text of a single colour would leave one of the counts at 0.
                const int grey = qGray(image.pixel(x, y));
                whiteOnBar += x <= 50 && grey > 200;
                blackOnWhite += x > 50 && grey < 55;
            }
        QVERIFY(whiteOnBar > 10);
        QVERIFY(blackOnWhite > 10);
        // Away from the text the bar and the ground are untouched.
        QCOMPARE(image.pixel(3, 15), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(98, 15), qRgb(255, 255, 255));
    }

    // --- TLMDBrowseEdit -----------------------------------------------------

    void browseEditButtonAsksForAFolder_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<std::optional<std::string>>("answer");
        QTest::addColumn<QByteArray>("result");
        // The literals are split after \xE1 because a hex escape runs on as long as hex digits
        // follow and would swallow the d.
        QTest::newRow("ok replaces") << QByteArray("C:\\Vinhetas")
                                     << std::optional<std::string>("/home/r\xE1"
                                                                   "dio/Spots novos")
                                     << QByteArray("/home/r\xE1"
                                                   "dio/Spots novos");
        // No answer stands for Cancel. The blanks and the closing backslash show that the old text
        // is not tidied up either.
        QTest::newRow("cancel keeps")
            << QByteArray("  C:\\Vinhetas\\ ") << std::optional<std::string>()
            << QByteArray("  C:\\Vinhetas\\ ");
    }
    void browseEditButtonAsksForAFolder() {
        QFETCH(QByteArray, path);
        QFETCH(std::optional<std::string>, answer);
        QFETCH(QByteArray, result);
        auto recording = std::make_unique<TRecordingPresenter>();
        TRecordingPresenter &dialogs = *recording;
        Application->SetPresenter(std::move(recording));
        dialogs.Folders.push_back(answer);
        QWidget window;
        window.resize(300, 60);
        auto *other = new QLineEdit(&window);
        auto *edit = new TLMDBrowseEdit(&window);
        edit->setGeometry(10, 30, 250, 21);
        edit->SetPath(path.toStdString());
        QVERIFY(ShowActive(window));
        // The focus starts elsewhere, so finding it in the edit's text field afterwards shows that
        // the click put it there. The button cannot have taken it, having no focus policy.
        other->setFocus();
        auto *button = edit->findChild<QToolButton *>();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(dialogs.FolderDialogs, 1);
        // The dialog belongs to the top-level window, not to the edit the button sits in.
        QCOMPARE(dialogs.Owner, &window);
        QCOMPARE(edit->Path(), result.toStdString());
        QVERIFY(edit->findChild<QLineEdit *>()->hasFocus());
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }

    void browseEditKeepsTheTextAsItIs_data() {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("typed blanks") << true << "  C:\\Spots  " << QByteArray("  C:\\Spots  ");
        QTest::newRow("typed case and accents")
            << true << u"d:\\Música Nova"_qs << QByteArray("d:\\M\xFAsica Nova");
        QTest::newRow("typed, not in the code page") << true << u"a\u4E2Db"_qs << QByteArray("a?b");
        QTest::newRow("set blanks") << false << "\t\\\\srv\\x " << QByteArray("\t\\\\srv\\x ");
        // A QLineEdit takes 32767 characters by default, so 40000 would come back cut if the field
        // kept that limit.
        QTest::newRow("set long") << false << QString(40000, 'x') << QByteArray(40000, 'x');
    }
    void browseEditKeepsTheTextAsItIs() {
        QFETCH(bool, typed);
        QFETCH(QString, text);
        QFETCH(QByteArray, path);
        TLMDBrowseEdit edit(nullptr);
        edit.resize(200, 21);
        if (typed)
            for (const QChar c : text) // keyClicks knows only ASCII
                QTest::sendKeyEvent(QTest::Click, edit.findChild<QLineEdit *>(), Qt::Key_unknown,
                                    QString(c), Qt::NoModifier);
        else
            edit.SetPath(QStringToAnsi(text));
        QCOMPARE(edit.Path(), path.toStdString());
    }

    void browseEditHoldsItsBlinkRateWhileFocused() {
        QStyleHints *hints = QGuiApplication::styleHints();
        // The flash time belongs to the whole application, so the edit may change it only while it
        // has the focus and has to put the old value back afterwards.
        const int before = hints->cursorFlashTime();
        QWidget window;
        auto *other = new QLineEdit(&window);
        auto *edit = new TLMDBrowseEdit(&window);
        edit->setGeometry(0, 30, 200, 21);
        // The blink rate is half a cycle and Qt's flash time a whole one, on and off, hence 600
        // for 300.
        edit->Caret()->SetBlinkRate(300);
        QVERIFY(ShowActive(window));
        other->setFocus();
        QCOMPARE(hints->cursorFlashTime(), before);
        edit->setFocus();
        QCOMPARE(hints->cursorFlashTime(), 600);
        other->setFocus();
        QCOMPARE(hints->cursorFlashTime(), before);
        edit->setFocus();
        // Deleting the edit while it has the focus must restore the time as well, or other fields
        // would go on blinking at its rate.
        delete edit;
        QCOMPARE(hints->cursorFlashTime(), before);
    }

    // --- TSpeedButton -------------------------------------------------------

    void speedButtonClick_data() {
        QTest::addColumn<Qt::MouseButton>("mouseButton");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left inside") << Qt::LeftButton << QPoint(10, 10) << 1;
        // 60 lies beyond the button's width of 40 though still within the window.
        QTest::newRow("released outside") << Qt::LeftButton << QPoint(60, 10) << 0;
        QTest::newRow("right button") << Qt::RightButton << QPoint(10, 10) << 0;
    }
    void speedButtonClick() {
        QFETCH(Qt::MouseButton, mouseButton);
        QFETCH(QPoint, release);
        QFETCH(int, clicks);
        QWidget window;
        window.resize(100, 40);
        auto *button = new TSpeedButton(&window);
        button->setGeometry(0, 0, 40, 25);
        std::vector<QObject *> senders;
        button->OnClick = [&](QObject *Sender) {
            QVERIFY(button->isEnabled());
            senders.push_back(Sender);
        };
        QVERIFY(ShowActive(window));
        QTest::mousePress(button, mouseButton, {}, QPoint(10, 10));
        QTest::mouseMove(button, release);
        QTest::mouseRelease(button, mouseButton, {}, release);
        // The expected list holds the button once per click, so count and sender are checked in
        // one comparison; with 0 clicks it is empty.
        QCOMPARE(senders, std::vector<QObject *>(clicks, button));
    }

    void speedButtonSpringsBack() {
        QWidget window;
        auto *button = new TSpeedButton(&window);
        button->setGeometry(0, 0, 40, 25);
        button->SetCaption("OK");
        QVERIFY(ShowActive(window));
        const QImage up = Render(*button);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(Render(*button) != up);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(Render(*button), up);
    }

    void speedButtonHandlerErrorGoesToTheErrorBox() {
        TSpeedButton button(nullptr);
        button.resize(40, 25);
        button.OnClick = [](QObject *) { throw Exception("Falha na convers\xE3o"); };
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5),
                            Qt::LeftButton, Qt::NoButton, {});
        // Delivered past TApplication::notify: only the button itself may stop the error.
        QObject &target = button;
        // Called through QObject, where event() is public; QWidget makes it protected.
        QVERIFY_THROWS_NO_EXCEPTION(target.event(&press));
        QVERIFY_THROWS_NO_EXCEPTION(target.event(&release));
        // The box ends the message with a full stop that the exception did not have. The script is
        // empty, so the box is answered by its default button at once.
        QCOMPARE(presenter->Texts(), std::vector<std::string>{"Falha na convers\xE3o."});
        QCOMPARE(presenter->Boxes.at(0).Icon, TBoxIcon::Stop);
    }

    // Clicking a control that takes no focus leaves the focus where it was.
    void clickingLeavesTheFocus() {
        QWidget window;
        window.resize(300, 200);
        auto *edit = new QLineEdit(&window);
        auto *button = new TSpeedButton(&window);
        button->setGeometry(0, 30, 40, 25);
        auto *gauge = new TGauge(&window);
        gauge->setGeometry(0, 60, 100, 20);
        auto *panel = new TPanel(&window);
        panel->setGeometry(0, 90, 100, 40);
        auto *label = new TLabel(&window);
        label->move(0, 140);
        label->SetCaption("Conclu\xED"
                          "do:");
        QVERIFY(ShowActive(window));
        edit->setFocus();
        for (QWidget *control : std::initializer_list<QWidget *>{button, gauge, panel, label}) {
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(3, 3));
            QVERIFY2(edit->hasFocus(), control->metaObject()->className());
        }
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(gauge->focusPolicy(), Qt::NoFocus);
    }

    // The bottom-left pixel's colour is transparent wherever it occurs; the
    // glyph and the caption are centred as one block, 4 px apart.
    void speedButtonGlyph() {
        TTemporaryFolder dir;
        const QRgb see = qRgb(0, 255, 0), red = qRgb(255, 0, 0), face = qRgb(0, 0, 255);
        // The bottom-left pixel is green here, so green is the transparent colour, and the one red
        // pixel at 2, 1 serves as a mark to find the glyph by.
        QImage glyph(5, 4, QImage::Format_RGB32);
        glyph.fill(see);
        glyph.setPixel(2, 1, red);
        const QString file = dir.filePath("glyph.bmp");
        QVERIFY(glyph.save(file));
        TSpeedButton button(nullptr);
        QPalette palette = button.palette();
        // Blue occurs nowhere in the glyph, so a blue pixel proves that the button's face shows
        // through.
        palette.setColor(QPalette::Button, face);
        button.setPalette(palette);
        button.resize(31, 20);
        button.SetGlyph(file);
        QCOMPARE(button.Glyph(), file);
        // The 5 x 4 glyph in 31 x 20 pixels starts at (31 - 5) / 2 = 13 and (20 - 4) / 2 = 8. The
        // face shows at its bottom-left corner and at its top-right one too, so it is the colour
        // that counts and not the place.
        QImage image = Render(button);
        QCOMPARE(image.pixel(13 + 2, 8 + 1), red);
        QCOMPARE(image.pixel(13, 8 + 3), face);
        QCOMPARE(image.pixel(13 + 4, 8), face);

        button.resize(81, 20);
        button.SetCaption("Ab");
        // Glyph, gap and caption width make up the block; the width is measured, as it depends on
        // the font.
        const int block = 5 + 4 + button.fontMetrics().horizontalAdvance("Ab");
        image = Render(button);
        QCOMPARE(image.pixel((81 - block) / 2 + 2, 8 + 1), red);
    }

    void speedButtonRaioGlyph() {
        TSpeedButton button(nullptr);
        QPalette palette = button.palette();
        palette.setColor(QPalette::Button, qRgb(0, 0, 255));
        button.setPalette(palette);
        button.resize(33, 27);
        button.SetGlyph(":/app/Raio.bmp");
        const QImage image = Render(button);
        const QPoint origin(10, 5); // the 13 x 17 glyph, centred
        // Both left corners have the transparent colour and show the blue face; the black pixel in
        // the top row shows that the glyph itself was drawn.
        QCOMPARE(image.pixel(origin + QPoint(0, 16)), qRgb(0, 0, 255));
        QCOMPARE(image.pixel(origin + QPoint(0, 0)), qRgb(0, 0, 255));
        QCOMPARE(image.pixel(origin + QPoint(6, 0)), qRgb(0, 0, 0));
    }

    void resourceImages() {
        QFile raioFile(":/app/Raio.bmp");
        // What a 256-colour BMP of this size takes: headers of 14 and 40 bytes, a palette of 1024,
        // and 17 rows of 13 bytes, each padded to 16, so 54 + 1024 + 272 = 1350.
        QCOMPARE(raioFile.size(), 1350);
        const QImage raio(":/app/Raio.bmp");
        QCOMPARE(raio.size(), QSize(13, 17));
        QCOMPARE(raio.format(), QImage::Format_Indexed8);
        QSet<QRgb> colours;
        for (int y = 0; y < raio.height(); ++y)
            for (int x = 0; x < raio.width(); ++x)
                colours.insert(raio.pixel(x, y) & 0xFFFFFF);
        QCOMPARE(colours, (QSet<QRgb>{0x000000, 0x808080, 0xC0C0C0, 0xFFFF00, 0xFFFFFF}));
        // The colour of the bottom-left pixel is the one a speed button leaves out; the mask drops
        // the alpha byte that pixel() returns with it.
        QCOMPARE(raio.pixel(0, 16) & 0xFFFFFF, 0xC0C0C0u);

        const QImage icon(":/MAINICON");
        QCOMPARE(icon.size(), QSize(32, 32));
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(icon.pixel(16, 16)), 255);
    }

    // --- TPanel, TLabel, TCheckBox -------------------------------------------

    // The colours along the top-left and bottom-right diagonals, from the
    // corner inwards: L light, D dark, B the button face.
    void panelBevels_data() {
        QTest::addColumn<TPanel::TBevelCut>("outer");
        QTest::addColumn<TPanel::TBevelCut>("inner");
        QTest::addColumn<int>("bevelWidth");
        QTest::addColumn<QString>("topLeft");
        QTest::addColumn<QString>("bottomRight");
        // Each letter is one pixel: the outer bevel, then the inner, bevelWidth pixels each, then
        // the face. Two bevels of 2 give four letters and a B.
        QTest::newRow("double raised") << TPanel::bvRaised << TPanel::bvRaised << 2 << "LLLLB"
                                       << "DDDDB";
        QTest::newRow("one pixel") << TPanel::bvRaised << TPanel::bvRaised << 1 << "LLB"
                                   << "DDB";
        // A lowered bevel swaps the two colours, so the inner letter is the opposite of the outer
        // one on both diagonals.
        QTest::newRow("raised, lowered") << TPanel::bvRaised << TPanel::bvLowered << 1 << "LDB"
                                         << "DLB";
        QTest::newRow("none") << TPanel::bvNone << TPanel::bvNone << 3 << "B"
                              << "B";
    }
    void panelBevels() {
        QFETCH(TPanel::TBevelCut, outer);
        QFETCH(TPanel::TBevelCut, inner);
        QFETCH(int, bevelWidth);
        QFETCH(QString, topLeft);
        QFETCH(QString, bottomRight);
        TPanel panel(nullptr);
        QPalette palette = panel.palette();
        // Three colours that cannot be mistaken for one another; letter() gives a question mark
        // for anything else, which matches no row.
        palette.setColor(QPalette::Light, Qt::white);
        palette.setColor(QPalette::Dark, Qt::black);
        palette.setColor(QPalette::Button, Qt::blue);
        panel.setPalette(palette);
        panel.resize(40, 30);
        panel.SetBevelOuter(outer);
        panel.SetBevelInner(inner);
        panel.SetBevelWidth(bevelWidth);
        const QImage image = Render(panel);
        const auto letter = [](QRgb c) {
            return c == qRgb(255, 255, 255) ? 'L'
                   : c == qRgb(0, 0, 0)     ? 'D'
                   : c == qRgb(0, 0, 255)   ? 'B'
                                            : '?';
        };
        QString seenTopLeft, seenBottomRight;
        for (int i = 0; i < topLeft.size(); ++i) {
            seenTopLeft += letter(image.pixel(i, i));
            seenBottomRight += letter(image.pixel(39 - i, 29 - i));
        }
        QCOMPARE(seenTopLeft, topLeft);
        QCOMPARE(seenBottomRight, bottomRight);
    }

    void labelSizeFollowsTheText() {
        QWidget window;
        QFont font = window.font();
        font.setPixelSize(11);
        window.setFont(font);
        auto *label = new TLabel(&window);
        label->SetCaption("Conclu\xED"
                          "do:");
        const QSize small = QFontMetrics(font).size(0, u"Concluído:"_qs);
        QCOMPARE(label->size(), small);
        QVERIFY(ShowActive(window)); // a hidden widget's new size is only noted
        // The label takes its size from its text, so a width set from outside does not last.
        label->SetWidth(300);
        QCOMPARE(label->size(), small);
        font.setPixelSize(22);
        // The label was given no font of its own and follows the window's; the new font must bring
        // a new size with no call on the label.
        window.setFont(font);
        QCOMPARE(label->size(), QFontMetrics(font).size(0, u"Concluído:"_qs));
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }

    // A sunken 13-pixel box, white inside, with a tick when checked; the
    // focus shows as a frame round the caption.
    void checkBoxIndicator() {
        QWidget window;
        auto *check = new TCheckBox(&window);
        // At a height of 17 the 13-pixel box is centred: (17 - 13) / 2 = 2, so it covers columns 0
        // to 12 and rows 2 to 14. The pixels below are counted from there.
        check->setGeometry(0, 0, 150, 17);
        check->SetCaption("Apagar os originais");
        QPalette palette = check->palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::Dark, Qt::darkGray);
        palette.setColor(QPalette::Button, Qt::lightGray);
        check->setPalette(palette);
        auto *other = new QLineEdit(&window);
        other->move(0, 40);
        QVERIFY(ShowActive(window));
        other->setFocus();
        const QImage unchecked = Render(*check);
        QCOMPARE(unchecked.pixel(0, 2), qRgb(128, 128, 128));
        QCOMPARE(unchecked.pixel(12, 14), qRgb(255, 255, 255)); // the light outer edge
        QCOMPARE(unchecked.pixel(14, 8), qRgb(192, 192, 192)); // the gap
        QCOMPARE(unchecked.pixel(5, 10), qRgb(255, 255, 255));
        check->SetChecked(true);
        const QImage checked = Render(*check);
        for (const QPoint tick : {QPoint(3, 7), QPoint(5, 11), QPoint(9, 5)})
            QCOMPARE(checked.pixel(tick), qRgb(0, 0, 0));
        QCOMPARE(checked.pixel(3, 6), qRgb(255, 255, 255));
        check->setFocus();
        const QImage focused = Render(*check);
        // The first 16 columns, box and gap, are the same with the focus and without; what differs
        // lies further right, round the caption.
        QCOMPARE(focused.copy(0, 0, 16, 17), checked.copy(0, 0, 16, 17));
        QVERIFY(focused != checked);
    }

    void checkBoxTogglesByClickAndSpace() {
        QWidget window;
        auto *check = new TCheckBox(&window);
        check->setGeometry(0, 0, 150, 20);
        check->SetCaption("Apagar os originais");
        QVERIFY(!check->GetChecked());
        QVERIFY(ShowActive(window));
        // The control wraps a QCheckBox that takes the input, so clicks and keys are sent to that
        // one while the state is read from the outer control.
        auto *box = check->findChild<QCheckBox *>();
        QCOMPARE(box->text(), u"Apagar os originais"_qs);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(check->GetChecked());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(145, 10)); // beyond the caption
        QVERIFY(!check->GetChecked()); // two states: no third
        check->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(check->GetChecked());
        check->SetChecked(false);
        QVERIFY(!box->isChecked());
    }

    // --- Accessibility ------------------------------------------------------

    // A screen reader's view of the controls that paint themselves: the role,
    // and the caption as shown for the name unless another name was set.
    void captionNamesThePaintedControl_data() {
        QTest::addColumn<QByteArray>("className");
        QTest::addColumn<QByteArray>("caption");
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("label") << QByteArray("TLabel")
                               << QByteArray("Conclu\xED"
                                             "do:")
                               << QString() << QAccessible::StaticText << u"Concluído:"_qs;
        QTest::newRow("speed button") << QByteArray("TSpeedButton") << QByteArray("Converter Tudo")
                                      << QString() << QAccessible::Button << "Converter Tudo";
        QTest::newRow("panel") << QByteArray("TPanel") << QByteArray() << QString()
                               << QAccessible::Pane << "";
        // A single & marks a shortcut letter and is dropped, as is one at the end; a doubled one
        // stands for the character itself.
        QTest::newRow("marks not shown") << QByteArray("TLabel") << QByteArray("&Salvar && sair&")
                                         << QString() << QAccessible::StaticText << "Salvar & sair";
        QTest::newRow("a name set") << QByteArray("TSpeedButton") << QByteArray("OK") << "Converter"
                                    << QAccessible::Button << "Converter";
    }
    void captionNamesThePaintedControl() {
        QFETCH(QByteArray, className);
        QFETCH(QByteArray, caption);
        QFETCH(QString, accessibleName);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QWidget window;
        TControl *control = MakeControl(className, &window);
        control->setProperty("Caption", QVariant::fromValue(caption.toStdString()));
        control->setAccessibleName(accessibleName);
        QAccessibleInterface *reading = Accessible(control);
        QCOMPARE(reading->role(), role);
        QCOMPARE(reading->text(QAccessible::Name), name);
        QCOMPARE(reading->parent()->object(), &window);
    }

    // The press runs the handler as a click does, once the caller has its answer.
    void speedButtonPressAction() {
        QWidget window;
        auto *button = new TSpeedButton(&window);
        std::vector<QObject *> senders;
        button->OnClick = [&](QObject *Sender) { senders.push_back(Sender); };
        QAccessibleActionInterface *actions = Accessible(button)->actionInterface();
        QVERIFY(actions);
        const QString press = QAccessibleActionInterface::pressAction();
        QCOMPARE(actions->actionNames(), QStringList{press});
        actions->doAction(press);
        QVERIFY(senders.empty());
        QCoreApplication::processEvents();
        QCOMPARE(senders, std::vector<QObject *>{button});
        actions->doAction(press);
        delete button; // before the event loop: the press goes with it
        QCoreApplication::processEvents();
        QCOMPARE(senders.size(), size_t(1));
    }

    // A label names the widget that takes the focus for its control, and each
    // is reached from the other, as Qt links a QLabel and its buddy; a name
    // set on the widget stands.
    void labelNamesTheControlItStandsFor_data() {
        QTest::addColumn<QByteArray>("className");
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("browse edit: its text")
            << QByteArray("TLMDBrowseEdit") << QString() << QAccessible::EditableText << "Origem:";
        QTest::newRow("gauge") << QByteArray("TGauge") << QString() << QAccessible::ProgressBar
                               << "Origem:";
        QTest::newRow("a name set")
            << QByteArray("TGauge") << "Andamento" << QAccessible::ProgressBar << "Andamento";
    }
    void labelNamesTheControlItStandsFor() {
        QFETCH(QByteArray, className);
        QFETCH(QString, accessibleName);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QWidget window;
        auto *label = new TLabel(&window);
        label->SetCaption("&Origem:");
        // A second gauge that no label stands for: it must end up with neither a name nor a
        // relation, which shows that the label names its own control and no other.
        auto *unlabelled = new TGauge(&window);
        TControl *control = className == "TGauge" ? static_cast<TControl *>(new TGauge(&window))
                                                  : new TLMDBrowseEdit(&window);
        // The browse edit hands its focus to the text field inside it, and a screen reader meets
        // that one, so the name belongs there; a gauge has no proxy and carries the name itself.
        QWidget *named = control->focusProxy() ? control->focusProxy() : control;
        named->setAccessibleName(accessibleName);
        QAccessibleInterface *reading = Accessible(named);
        // Read before the link is made, so that a name found afterwards is known to come from the
        // label.
        QCOMPARE(reading->text(QAccessible::Name), accessibleName);
        label->SetFocusControl(control);

        QCOMPARE(reading->role(), role);
        QCOMPARE(reading->text(QAccessible::Name), name);
        using Relations = QList<QPair<QAccessibleInterface *, QAccessible::Relation>>;
        QCOMPARE(reading->relations(QAccessible::Label),
                 (Relations{{Accessible(label), QAccessible::Label}}));
        QCOMPARE(Accessible(label)->relations(QAccessible::Labelled),
                 (Relations{{reading, QAccessible::Labelled}}));
        QCOMPARE(Accessible(unlabelled)->text(QAccessible::Name), QString());
        QVERIFY(Accessible(unlabelled)->relations().isEmpty());
        // The label must forget a control that dies first, or its relation would lead to a deleted
        // widget.
        delete control;
        QVERIFY(Accessible(label)->relations().isEmpty());
    }

    // The browse button says what it does, and which field it fills.
    void browseButtonIsNamed() {
        QWidget window;
        auto *label = new TLabel(&window);
        label->SetCaption("Destino:");
        auto *edit = new TLMDBrowseEdit(&window);
        label->SetFocusControl(edit);
        QAccessibleInterface *button = Accessible(edit->findChild<QToolButton *>());
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), u"Escolher pasta"_qs);
        // The name does not tell which folder is meant; the description does, with the caption of
        // the label that stands for the edit.
        QCOMPARE(button->text(QAccessible::Description), u"Destino:"_qs);
        QCOMPARE(button->actionInterface()->actionNames(),
                 QStringList{QAccessibleActionInterface::pressAction()});
        QVERIFY(!button->state().focusable);
    }

    // The press returns before the folder dialog opens: a screen reader's call
    // does not wait for the user to close it.
    void browseButtonPressReturnsAtOnce() {
        QWidget window;
        auto *edit = new TLMDBrowseEdit(&window);
        QAccessibleActionInterface *press =
            Accessible(edit->findChild<QToolButton *>())->actionInterface();
        // Only the first folder is to be used. The second is there for the press made just before
        // the edit is deleted: had it opened a dialog, the count would be 2.
        presenter->Folders = {"/srv/vinhetas", "/srv/outras"};
        press->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(presenter->FolderDialogs, 0);
        QCoreApplication::processEvents();
        QCOMPARE(presenter->FolderDialogs, 1);
        QCOMPARE(edit->Path(), std::string("/srv/vinhetas"));
        press->doAction(QAccessibleActionInterface::pressAction());
        delete edit; // before the event loop: the press goes with it
        QCoreApplication::processEvents();
        QCOMPARE(presenter->FolderDialogs, 1);
    }

    // The folder text read and changed through its text interfaces, as a screen
    // reader does; each character's place leads back to the character.
    void folderTextReadsAndEdits() {
        QWidget window;
        auto *edit = new TLMDBrowseEdit(&window);
        edit->setGeometry(0, 0, 200, 21);
        QVERIFY(ShowActive(window));
        edit->SetPath("/srv/spots");
        QAccessibleInterface *reading = Accessible(edit->findChild<QLineEdit *>());
        QAccessibleTextInterface *text = reading->textInterface();
        QAccessibleEditableTextInterface *editing = reading->editableTextInterface();
        QVERIFY(reading->state().editable && reading->state().focusable);
        QCOMPARE(reading->text(QAccessible::Value), u"/srv/spots"_qs);
        // Positions count characters and the end is exclusive: the insertion at 4 gives
        // /srv/rádio/spots, replacing 11 to 16 turns spots into vinhetas, and deleting 0 to 4
        // takes /srv away, leaving the 15 characters of /rádio/vinhetas.
        editing->insertText(4, u"/rádio"_qs);
        editing->replaceText(11, 16, "vinhetas");
        editing->deleteText(0, 4);
        QCOMPARE(edit->Path(), "/rádio/vinhetas"_ansi);
        QCOMPARE(text->characterCount(), 15);
        QCOMPARE(text->text(1, 6), u"rádio"_qs);
        text->setSelection(0, 1, 6);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(text->selectionCount(), 1);
        QCOMPARE(std::pair(start, end), std::pair(1, 6));
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
        text->setCursorPosition(3);
        QCOMPARE(text->cursorPosition(), 3);
        // characterRect answers in screen coordinates, so the edit's own rectangle is mapped to
        // the screen as well.
        const QRect shown(edit->mapToGlobal(QPoint()), edit->size());
        for (int offset : {0, 7, 14}) {
            const QRect character = text->characterRect(offset);
            QVERIFY(shown.contains(character));
            // A point a quarter of the width left of the middle lies in the character's left half,
            // where rounding to the nearest gap between characters still gives this one; past the
            // middle it would give the next.
            QCOMPARE(text->offsetAtPoint(character.center() - QPoint(character.width() / 4, 0)),
                     offset);
        }
        QVERIFY(text->characterRect(15).isNull());
    }

    void gaugeReadsAsAProgressBar() {
        TGauge gauge(nullptr);
        gauge.SetMaxValue(3);
        gauge.SetProgress(2);
        QAccessibleInterface *reading = Accessible(&gauge);
        QCOMPARE(reading->role(), QAccessible::ProgressBar);
        QVERIFY(reading->state().readOnly);
        // The text shows the percentage as painted, 2 of 3 cut to 66, while the value interface
        // gives the progress itself and its range.
        QCOMPARE(reading->text(QAccessible::Value), u"66%"_qs);
        QAccessibleValueInterface *value = reading->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 2);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 3);
        value->setCurrentValue(1); // the user cannot move it
        QCOMPARE(gauge.Progress(), 2);
    }

    // The first change is heard at once; those within the next second are
    // heard as one, the last value, when control returns to the event loop;
    // a change after a second's quiet is heard at once again.
    void gaugeAnnouncesItsValueAtMostOnceASecond() {
        REQUIRE_SCREEN_READER_BRIDGE();
        TGauge gauge(nullptr);
        TListener listener(&gauge);
        gauge.SetProgress(40);
        gauge.SetProgress(40);
        // 150 is limited to 100, the maximum of 50 then pulls the progress to 50, and the maximum
        // of 80 leaves it there. The 100 is not heard, as only the last value is kept for later.
        gauge.SetProgress(150);
        gauge.SetMaxValue(50);
        gauge.SetMaxValue(50);
        gauge.SetMaxValue(80);
        QCOMPARE(listener.Heard, QStringList{"40"});
        QTRY_COMPARE(listener.Heard, (QStringList{"40", "50"}));
        // Longer than the second of quiet, so that 60 counts as a first change again and is heard
        // without the event loop.
        QTest::qWait(1100);
        gauge.SetProgress(60);
        QCOMPARE(listener.Heard, (QStringList{"40", "50", "60"}));
    }

    // Also: a control built while a screen reader listens reads the same.
    void captionChangeIsAnnounced() {
        REQUIRE_SCREEN_READER_BRIDGE();
        QWidget window;
        auto *label = new TLabel(&window);
        TListener listener(label);
        label->SetCaption("Destino:");
        QCOMPARE(Accessible(label)->role(), QAccessible::StaticText);
        // The listener reads the name when the event arrives, so the new caption must already be
        // in place when the change is announced.
        QCOMPARE(listener.Heard, QStringList{"Destino:"});
    }

    // --- Reading a description ----------------------------------------------

    void controlsLoadFromADescription() {
        TFrm_Controls form;
        // Check comes before Edit but has the higher TabOrder, the progress of 100 exceeds the
        // maximum of 37, and Path ends in a blank; the checks below rely on all three. Object
        // names must match the properties of TFrm_Controls, and ButtonClick its slot.
        ReadComponent(&form, R"(object Frm_Controls: TFrm_Controls
  ClientWidth = 320
  ClientHeight = 140
  object Panel: TPanel
    Align = alClient
    BevelInner = bvRaised
    Caption = ''
    object Button: TSpeedButton
      Left = 8
      Top = 8
      Width = 90
      Height = 25
      Cursor = crHandPoint
      Caption = 'Converter'
      Glyph = ':/app/Raio.bmp'
      OnClick = ButtonClick
    end
    object Label1: TLabel
      Left = 8
      Top = 40
      Caption = 'Concluído:'
    end
    object Check: TCheckBox
      Top = 60
      Width = 150
      Height = 17
      Caption = 'Apagar originais'
      Checked = True
      TabOrder = 1
    end
    object Edit: TLMDBrowseEdit
      Top = 80
      Width = 250
      Height = 21
      Caret.BlinkRate = 400
      Path = 'C:\Vinhetas '
      TabOrder = 0
    end
    object Gauge: TGauge
      Top = 110
      Width = 200
      Height = 20
      MaxValue = 37
      Progress = 100
    end
  end
end
)");
        QVERIFY(ShowActive(form));
        QCOMPARE(form.Panel->geometry(), form.rect());
        QCOMPARE(form.Panel->BevelInner(), TPanel::bvRaised);
        // By default the outer bevel is raised too, and each is 2 px wide.
        const QImage panel = Render(*form.Panel);
        const QPalette &colours = form.Panel->palette();
        const int below = panel.height() - 5; // under the gauge, above the bottom bevels
        for (int x = 0; x < 4; ++x)
            QCOMPARE(QColor(panel.pixel(x, below)), colours.color(QPalette::Light));
        QCOMPARE(QColor(panel.pixel(4, below)), colours.color(QPalette::Button));
        QCOMPARE(form.Button->parentWidget(), form.Panel);
        QCOMPARE(form.Button->Caption(), std::string("Converter"));
        QCOMPARE(form.Button->Glyph(), u":/app/Raio.bmp"_qs);
        QCOMPARE(form.Button->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(form.Button, Qt::LeftButton);
        QCOMPARE(form.ClickedBy, form.Button);
        QCOMPARE(form.Label1->Caption(), "Concluído:"_ansi);
        QVERIFY(form.Check->GetChecked());
        QCOMPARE(form.Edit->Path(), std::string("C:\\Vinhetas "));
        QCOMPARE(form.Edit->Caret()->BlinkRate(), 400);
        QVERIFY(form.Edit->findChild<QLineEdit *>()->hasFocus()); // first in the tab order
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(form.Check->findChild<QCheckBox *>()->hasFocus());
        // The second Tab comes round to the edit again, as button, label and gauge take no focus
        // and there is no third stop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(form.Edit->findChild<QLineEdit *>()->hasFocus());
        QCOMPARE(form.Gauge->MaxValue(), 37);
        QCOMPARE(form.Gauge->Progress(), 37);
    }

    void unknownPropertyFails_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The error names the whole way to the property, and for one inside another property, as
        // Caret.Color, every step of it.
        QTest::newRow("gauge") << QByteArray("object Gauge: TGauge\n Position = 3\n end")
                               << "Error reading Gauge.Position: Property Position does not exist";
        QTest::newRow("caret") << QByteArray("object Edit: TLMDBrowseEdit\n Caret.Color = 3\n end")
                               << "Error reading Edit.Caret.Color: Property Color does not exist";
    }
    void unknownPropertyFails() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        TFrm_Controls form;
        try {
            ReadComponent(&form, "object Frm_Controls: TFrm_Controls\n" + body + "\nend\n");
            QFAIL("no error");
        } catch (const EReadError &e) {
            QCOMPARE(QString::fromStdString(e.Message()), message);
        }
    }
};

// Q_OBJECT classes declared in a source file need their moc output included in that file, after
// the classes themselves; the include below does that.
VCL_TEST_MAIN(TestControls)
#include "tst_controls.moc"
