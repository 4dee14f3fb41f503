/*
 * Tests the form layer from a description's text to a program's exit: parsing, building
 * components, tab order, scaling, boxes, progress and termination signals. The probe classes hold
 * the state that the reader sets through Qt's meta-object, and the tests read it back from their
 * fields; most reader tests share one description, changed by a single replacement where a row
 * needs it. Box tests either record boxes in a scripted presenter or drive the real Qt one with
 * sent clicks and keys. The signal tests start a separate program, since ending by a signal would
 * end the test run too, and compare its printed lines and exit code.
 */
#include "forms/Application.h"
#include "forms/Controls.h"
#include "forms/FormParser.h"
#include "forms/FormReader.h"
#include "forms/Forms.h"
#include "rtl/Text.h"
#include "tests/common/ScriptedPresenter.h"
#include "tests/common/TestMain.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <csignal>

// A control and a non-visual component with a property of every kind the
// reader handles.
class TProbe : public TControl {
    Q_OBJECT
    Q_PROPERTY(std::string Caption MEMBER Caption)
    Q_PROPERTY(double Strength MEMBER Strength)
    Q_PROPERTY(TKinds Kinds READ GetKinds WRITE SetKinds)
    Q_PROPERTY(bool Flag MEMBER Flag)
public:
    // Each value is a bit of its own, so a bracketed list of names can be joined into one number:
    // [kOne, kFour] gives 1 | 4 = 5. A new value has to be the next free power of two.
    enum TKind { kOne = 1, kTwo = 2, kFour = 4 };
    // The flags type must be declared before Q_FLAG can register it; the registration puts the
    // names kOne, kTwo and kFour in the meta-object, where a name found in text can be turned into
    // its value.
    Q_DECLARE_FLAGS(TKinds, TKind)
    Q_FLAG(TKinds)
    Q_INVOKABLE explicit TProbe(QObject *AOwner) : TControl(AOwner) {}
    TKinds GetKinds() const { return Kinds; }
    void SetKinds(TKinds kinds) { Kinds = kinds; }
    std::string Caption;
    double Strength = 0;
    TKinds Kinds;
    bool Flag = false;
};

// An entry of a collection property. Its Name is a Qt property so that it can be set by name from
// the entry's text.
class TItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string Name MEMBER Name)
public:
    using QObject::QObject;
    std::string Name;
};

// The collection behind TLink's Items. Entries are made here and not by the caller, so the
// collection decides their class.
class TItems : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The new entry is a QObject child of the collection, which deletes it; the vector keeps only
    // plain pointers in order of creation, which the test relies on when it looks for "B" at index
    // 1.
    Q_INVOKABLE QObject *Add() { return Items.emplace_back(new TItem(this)); }
    std::vector<TItem *> Items;
};

// The non-visual component: a reference to another component, a list of strings, an event and a
// collection. It also records how it was loaded, placed and destroyed. Items has no WRITE, so a
// collection can be filled only through the object that the property returns.
class TLink : public QObject {
    Q_OBJECT
    Q_PROPERTY(TProbe *Target MEMBER Target)
    Q_PROPERTY(QStringList Lines MEMBER Lines)
    Q_PROPERTY(TNotifyEvent OnFire MEMBER OnFire)
    Q_PROPERTY(TItems *Items READ Items)
public:
    Q_INVOKABLE explicit TLink(QObject *AOwner) : QObject(AOwner) {}
    // The name is taken in the destructor's body, while the QObject part is still whole. Each
    // TLink of every test writes here, not only those of the test that reads the log.
    ~TLink() override { Log.push_back(objectName().toStdString()); }
    // Notes whether the reference was already set when this ran. It stays false for a link with no
    // Target, such as Link2, so only Link1 can show that references are resolved before Loaded.
    Q_INVOKABLE void Loaded() { LoadedWithTarget = Target != nullptr; }
    // Keeps the component whose block encloses this one in the text, apart from the QObject parent
    // given to the constructor: for Link2 that is Link1.
    Q_INVOKABLE void SetParentComponent(QObject *parent) { Parent = parent; }
    TItems *Items() { return &FItems; }
    TProbe *Target = nullptr;
    QStringList Lines;
    TNotifyEvent OnFire;
    QObject *Parent = nullptr;
    bool LoadedWithTarget = false;
    // A member that is also a QObject child of its link. Members are destroyed before the QObject
    // base, so it has left the child list by the time the base deletes its children, and is not
    // deleted twice.
    TItems FItems{this};
    // Static, as it must outlive the links that write to it; a test has to clear it before use.
    static inline std::vector<std::string> Log;
};

// Its properties carry the names and classes of the components in the description, so the reader
// can match each object to its field. The handlers are slots because the description gives them by
// name as well.
class TFrm_Probe : public TForm {
    Q_OBJECT
    Q_PROPERTY(TProbe *Probe1 MEMBER Probe1)
    Q_PROPERTY(TProbe *Probe2 MEMBER Probe2)
    Q_PROPERTY(TLink *Link1 MEMBER Link1)
    Q_PROPERTY(TLink *Link2 MEMBER Link2)
public:
    TProbe *Probe1 = nullptr, *Probe2 = nullptr;
    TLink *Link1 = nullptr, *Link2 = nullptr;
    QObject *FiredBy = nullptr;
    int Created = 0;
public slots:
    void Link1Fire(QObject *Sender) { FiredBy = Sender; }
    void FormCreate(QObject *) { ++Created; }
};

static const char *const Description = R"(
object Frm_Probe: TFrm_Probe
  Left = 10
  Top = 20
  ClientWidth = 200
  ClientHeight = 100
  Caption = 'Conversão'
  OnCreate = FormCreate
  object Probe1: TProbe
    Left = 5
    Top = 6
    Width = 50
    Height = 20
    TabOrder = 1
    Caption = 'It''s á'
    Strength = 0.6
    Kinds = [kOne, kFour]
    Flag = True
    Cursor = crHandPoint
    object Probe2: TProbe
      TabOrder = 0
    end
  end
  object Link1: TLink
    Target = Probe1
    Lines = ('read_committed' 'nowait')
    OnFire = Link1Fire
    Items = <
      item
        Name = 'A'
      end
      item
        Name = 'B'
      end>
    object Link2: TLink
    end
  end
end
)";

// Replaces every occurrence of the piece, so it should occur once. A piece that is not found
// leaves the description as it was, and an error row then fails with "no error".
static QByteArray WithLine(const char *find, const char *replace) {
    return QByteArray(Description).replace(find, replace);
}

// Qt Test runs the private slots in order of declaration. A slot ending in _data fills the table
// for the slot of the same name, which then runs once for each row; a failed QVERIFY or QCOMPARE
// returns from the function it stands in.
class TestForms : public QObject {
    Q_OBJECT
private slots:
    void readerBuildsTheFormFromItsDescription() {
        TFrm_Probe form;
        ReadComponent(&form, Description);
        QCOMPARE(form.objectName(), QStringLiteral("Frm_Probe"));
        QCOMPARE(form.Caption(), "Conversão"_ansi);
        QVERIFY(form.Probe1 && form.Probe2 && form.Link1 && form.Link2);
        QCOMPARE(form.Probe1->Caption, "It's á"_ansi);
        QCOMPARE(form.Probe1->geometry(), QRect(5, 6, 50, 20));
        QCOMPARE(form.Probe1->Strength, 0.6);
        QCOMPARE(int(form.Probe1->Kinds), int(TProbe::kOne | TProbe::kFour));
        QVERIFY(form.Probe1->Flag);
        QCOMPARE(form.Probe1->Cursor(), TControl::crHandPoint);
        // A visual object inside another becomes its child widget, whereas a nested non-visual one
        // is told its place through SetParentComponent, as Link2 is below.
        QCOMPARE(form.Probe2->parentWidget(), form.Probe1);
        QCOMPARE(form.Probe1->parentWidget(), &form);
        QCOMPARE(form.Link1->parent(), &form);
        QCOMPARE(form.Link2->Parent, form.Link1);
        QCOMPARE(form.Link1->Target, form.Probe1);
        QVERIFY(form.Link1->LoadedWithTarget);
        QCOMPARE(form.Link1->Lines, (QStringList{"read_committed", "nowait"}));
        QCOMPARE(form.Link1->FItems.Items.size(), size_t(2));
        QCOMPARE(form.Link1->FItems.Items[1]->Name, std::string("B"));
        // Fires the event by hand: the sender arriving in this form's FiredBy shows that the name
        // Link1Fire was bound to the slot of this very instance.
        form.Link1->OnFire(form.Link1);
        QCOMPARE(form.FiredBy, form.Link1);
        QCOMPARE(form.Created, 0); // OnCreate is fired by the application, not the reader
        form.DoCreate();
        QCOMPARE(form.Created, 1);
    }

    // The tree alone, with no form: names, values and the text's order, a
    // property after an inner object included.
    void parserReadsTheTextIntoATree() {
        const TFormObject root = ParseFormDescription(R"(object A: TA // the root
  Left = -5
  object B: TB
    Items = <
      item
        Name = 'It''s'
      end>
  end
  Kinds = [kOne, kFour]
  Strength = 2.5e1
end)");
        QCOMPARE(root.Name + ":" + root.ClassName, std::string("A:TA"));
        QCOMPARE(root.Body.size(), size_t(4));
        QCOMPARE(root.Body[0].Property.Name, std::string("Left"));
        QCOMPARE(root.Body[0].Property.Value.IntegerValue, -5LL);
        // Body holds properties and objects in one list: Left, B, Kinds, Strength, hence four
        // entries. Object is null in an entry that is a property, which is how the two are told
        // apart.
        const TFormObject &inner = *root.Body[1].Object;
        QCOMPARE(inner.Name + ":" + inner.ClassName, std::string("B:TB"));
        const TFormValue &items = inner.Body.at(0).Property.Value;
        QCOMPARE(items.Kind, TFormValue::Collection);
        QCOMPARE(items.CollectionItems.at(0).Properties.at(0).Value.Text, std::string("It's"));
        QVERIFY(!root.Body[2].Object);
        QCOMPARE(root.Body[2].Property.Value.Items, (std::vector<std::string>{"kOne", "kFour"}));
        QCOMPARE(root.Body[3].Property.Value.Kind, TFormValue::Float);
        QCOMPARE(root.Body[3].Property.Value.FloatValue, 25.0);
    }

    void readerErrors_data() {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown handler")
            << WithLine("OnFire = Link1Fire", "OnFire = Link1Fired")
            << "Error reading Link1.OnFire: the form TFrm_Probe has no handler Link1Fired";
        QTest::newRow("unknown property")
            << WithLine("Flag = True", "Flags = True")
            << "Error reading Probe1.Flags: Property Flags does not exist";
        QTest::newRow("unknown class")
            << WithLine("object Probe2: TProbe", "object Probe2: TProbeX")
            << "Class TProbeX not found";
        // The class TLink exists, but the form's field Probe2 is a TProbe pointer, so the reader
        // has to compare classes before it stores the component.
        QTest::newRow("field of another class")
            << WithLine("object Probe2: TProbe", "object Probe2: TLink")
            << "Error reading Probe2: field Probe2 is of class TProbe, not TLink";
        QTest::newRow("unknown component")
            << WithLine("Target = Probe1", "Target = Probe9")
            << "Error reading Link1.Target: component Probe9 not found";
        QTest::newRow("bad enum value") << WithLine("Cursor = crHandPoint", "Cursor = crHand")
                                        << "Error reading Probe1.Cursor: Invalid property value";
        QTest::newRow("wrong class of description")
            << WithLine("TFrm_Probe", "TFrm_Other")
            << "Error reading Frm_Probe: the description is of class TFrm_Other, not TFrm_Probe";
        QTest::newRow("no equals sign") << WithLine("Flag = True", "Flag True")
                                        << "Error reading form description, line 18: '=' expected";
        QTest::newRow("unterminated string")
            << WithLine("'It''s á'", "'It''s á")
            << "Error reading form description, line 15: unterminated string";
        QTest::newRow("collection entry without item")
            << WithLine("item\n        Name = 'A'", "// a comment\n        Name = 'A'")
            << "Error reading form description, line 30: 'item' expected";
        QTest::newRow("text after the end")
            << QByteArray(Description).append("end\n")
            << "Error reading form description, line 39: text after the end of the form";
    }
    // The messages are compared whole, so their wording is part of what is tested. An unknown
    // class also has to arrive as an EFilerError, though its message lacks the "Error reading"
    // start.
    void readerErrors() {
        QFETCH(QByteArray, description);
        QFETCH(QString, message);
        TFrm_Probe form;
        try {
            ReadComponent(&form, description);
            QFAIL("no error");
        } catch (const EFilerError &e) {
            QCOMPARE(QString::fromStdString(e.Message()), message);
        }
    }

    void formDestroysControlsThenComponentsNewestFirst() {
        TLink::Log.clear();
        {
            // The inner block destroys the form before the log is compared. Were Link2 left to
            // Link1's QObject destructor, it would come second, as that runs after Link1 has
            // logged its own name.
            TFrm_Probe form;
            ReadComponent(&form, Description);
        }
        QCOMPARE(TLink::Log, (std::vector<std::string>{"Link2", "Link1"}));
    }

    // Probe1 has TabOrder 1 and Probe2 has 0, yet Probe1 comes first: Probe2 lies inside it, and
    // the numbers do not rank a child against its parent.
    void tabOrderAndFirstFocus() {
        TFrm_Probe form;
        ReadComponent(&form, Description);
        form.Probe1->setFocusPolicy(Qt::StrongFocus);
        form.Probe2->setFocusPolicy(Qt::StrongFocus);
        form.Loaded();
        form.show();
        // The application has no focus widget until one of its windows is active, so the check
        // must wait for that.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.Probe1); // the parent comes first
        QCOMPARE(form.Probe1->nextInFocusChain(), form.Probe2);
    }

    // Stored for another text height, the layout follows the measured one.
    void scalingFollowsTheTextHeight() {
        TFrm_Probe form;
        ReadComponent(&form,
                      WithLine("ClientHeight = 100", "ClientHeight = 100\n  TextHeight = 26"));
        const int measured = QFontMetrics(form.font()).height();
        // Sizes are multiplied first and then divided as integers, dropping the fraction. With a
        // measured height of 13, the client width is 200 * 13 / 26 = 100 and Probe1's left is 5 *
        // 13 / 26 = 2, not 2.5. The form's own position, 10 and 20, is not scaled, and neither is
        // the font.
        QCOMPARE(form.geometry(), QRect(10, 20, 200 * measured / 26, 100 * measured / 26));
        QCOMPARE(form.Probe1->geometry(), QRect(5 * measured / 26, 6 * measured / 26,
                                                50 * measured / 26, 20 * measured / 26));
        QCOMPARE(form.font().pixelSize(), 11);
    }

    void formFontIsTheRecreationOfMsSansSerif() {
        // The font's exact name and height can only be checked where its file is installed;
        // elsewhere the test is skipped, not failed.
        if (!QFile::exists(MsSansSerifFile))
            QSKIP("fonts-wine is not installed: the form's font falls to fontconfig's default");
        TFrm_Probe form;
        ReadComponent(&form, Description);
        QCOMPARE(QFontInfo(form.font()).family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(QFontMetrics(form.font()).height(), 13);
        QCOMPARE(form.geometry(), QRect(10, 20, 200, 100)); // stored for 13: not scaled
    }

    // The title is the file name after the last slash, cut at its first dot, with the first letter
    // kept as it is and the rest made small: "MeuConversor.exe" gives "Meuconversor", while
    // "vinhetas.exe" keeps its small v.
    void applicationTitle_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("capitals") << "/opt/VINHETAS.EXE"
                                  << "Vinhetas";
        QTest::newRow("small") << "/opt/vinhetas.exe"
                               << "vinhetas";
        QTest::newRow("two dots") << "/opt/Vinhetas.Novo.exe"
                                  << "Vinhetas";
        QTest::newRow("inner capital") << "/opt/MeuConversor.exe"
                                       << "Meuconversor";
        QTest::newRow("no dot") << "/usr/bin/CONVERTER"
                                << "Converter";
        QTest::newRow("accents") << "/opt/ÉDITÇÃO"
                                 << "Éditção";
        QTest::newRow("dot in a folder") << "/opt.d/Conv"
                                         << "Conv";
    }
    void applicationTitle() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(AnsiToQString(ApplicationTitleFromPath(QStringToAnsi(path))), title);
    }

    // The rows fit one rule: a stop is added when the last character's code is above that of '.',
    // 2E. So '/' at 2F gets one, as letters and digits do, while ')', '!', a blank and '.' itself
    // do not. An empty message has no last character and stays empty.
    void errorBoxFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot open file x"
                                << "Cannot open file x.";
        QTest::newRow("digit") << "code 7"
                               << "code 7.";
        QTest::newRow("paren") << "List index out of bounds (0)"
                               << "List index out of bounds (0)";
        QTest::newRow("bang") << "Falhou!"
                              << "Falhou!";
        QTest::newRow("stop") << "Done."
                              << "Done.";
        QTest::newRow("blank") << "x "
                               << "x ";
        QTest::newRow("slash") << "a/"
                               << "a/.";
        QTest::newRow("accent") << "não"
                                << "não.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        TScriptedPresenter &presenter = InstallScriptedPresenter();
        Application->ShowException(Exception(QStringToAnsi(message)));
        // Exactly one box for each row, so installing the presenter has to start with an empty
        // record.
        QCOMPARE(presenter.Boxes.size(), size_t(1));
        const TBox &box = presenter.Boxes[0];
        QCOMPARE(AnsiToQString(box.Text), shown);
        QCOMPARE(box.Caption, Application->Title());
        QCOMPARE(box.Icon, TBoxIcon::Stop);
        QCOMPARE(box.Buttons, std::vector<std::string>{"OK"});
    }

    void showMessageKeepsTheTextAndHasOneOkButton() {
        TScriptedPresenter &presenter = InstallScriptedPresenter();
        ShowMessage("Vinheta convertida com sucesso!"_ansi);
        const TBox &box = presenter.Boxes.at(0);
        QCOMPARE(box.Text, "Vinheta convertida com sucesso!"_ansi);
        QCOMPARE(box.Caption,
                 ApplicationTitleFromPath(QCoreApplication::applicationFilePath().toStdString()));
        QCOMPARE(box.Icon, TBoxIcon::None);
        QCOMPARE(box.Buttons, std::vector<std::string>{"OK"});
        QCOMPARE(box.DefaultButton, 0);
        QCOMPARE(box.EscapeButton, 0);
    }

    // While a transfer's progress shows, the other windows take no input;
    // the progress's own Cancel does.
    void otherWindowsTakeNoInputWhileTheProgressShows() {
        QWidget window;
        auto *button = new QPushButton("Converter Tudo", &window);
        auto *edit = new QLineEdit(&window);
        // Moved down so that it does not lie over the button, both being placed at the window's
        // corner otherwise.
        edit->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        const std::unique_ptr<TPresenter> presenter = CreateQtPresenter();
        presenter->ShowProgress("Copiando...", "a", "b");
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(edit, "x");
        // True means not cancelled: the click and the key sent to the other window must not have
        // reached the dialog's Cancel either.
        QVERIFY(presenter->UpdateProgress(1, 2));
        QCOMPARE(clicks, 0);
        QCOMPARE(edit->text(), QString());
        QProgressDialog *progress = nullptr;
        for (QWidget *shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && qobject_cast<QProgressDialog *>(shown))
                progress = static_cast<QProgressDialog *>(shown);
        QVERIFY(progress);
        // A box of the transfer takes its keys: Enter presses its default
        // button (a box left open is closed after a while: its escape button).
        TBox box;
        box.Buttons = {"Sim", "Não"_ansi};
        box.DefaultButton = 1;
        // Queued before ShowBox, which does not return until the box is answered; the key is sent
        // once the box's own event loop runs.
        QTimer::singleShot(
            0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
        // A local timer and not a static singleShot: it stops when the test returns. Otherwise it
        // would fire five seconds later, when there may be no modal widget to close.
        QTimer leftOpen;
        leftOpen.setSingleShot(true);
        connect(&leftOpen, &QTimer::timeout, [] { QApplication::activeModalWidget()->close(); });
        leftOpen.start(5000);
        QCOMPARE(presenter->ShowBox(box), 1);
        QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
        QVERIFY(!presenter->UpdateProgress(1, 2));
        presenter->HideProgress();
        // The same click now counts, which shows that the window takes input again and that the
        // earlier zero came from the progress dialog, not from a click that could never arrive.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    void lastResortText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("ending");
        QTest::newRow("no stop") << "Resource TX not found"
                                 << "Resource TX not found.\r\n";
        QTest::newRow("stop") << "Failed."
                              << "Failed.\r\n";
        QTest::newRow("empty") << ""
                               << "\r\n";
    }
    // A call for when the program is idle waits out the handling of the
    // event that asked for it, nested event processing included, and runs once.
    void callWhenIdleWaitsForTheHandlingToEnd() {
        QPushButton button;
        int calls = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            Application->CallWhenIdle(&button, [&] { ++calls; });
            Application->processEvents();
            // Inside the lambda a failed check leaves only the lambda; the failure is still
            // recorded for the test.
            QCOMPARE(calls, 0);
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(calls, 0);
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
    }

    void lastResortText() {
        QFETCH(QString, message);
        QFETCH(QString, ending);
        const QString text = AnsiToQString(LastResortText(EResNotFound(QStringToAnsi(message))));
        // The text between "at " and the line's closing stop is left unchecked. The start names
        // the exception's class and this test's program, so renaming the program changes the
        // expected text.
        QVERIFY2(text.startsWith("Exception EResNotFound in module tst_forms at "),
                 qPrintable(text));
        QVERIFY2(text.endsWith(".\r\n" + ending), qPrintable(text));
        TScriptedPresenter &presenter = InstallScriptedPresenter();
        QCOMPARE(ShowLastResortError(Exception("x")), 1);
        QCOMPARE(presenter.Boxes.at(0).Caption, std::string("Application Error"));
        QCOMPARE(presenter.Boxes.at(0).Icon, TBoxIcon::Stop);
    }

    // A termination signal ends a program on real dialogs the way its closed
    // window does: the open box answers with its escape button and so does
    // every later one, a progress dialog cancels, the loop ends, the forms go
    // newest first, and the exit code is 128 and the signal's number.
    void terminationSignal_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QStringList>("output");
        // Every row ends with these lines. Second was created last and goes first, and in the
        // FormCreate row it is still created after the box has been answered.
        const QStringList end = {"Run returned", "Second destroyed", "First destroyed"};
        for (const auto &[name, signal] :
             {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}})
            QTest::addRow("in the loop, %s", name)
                << "idle" << signal << QStringList{"First shown"} + end;
        // Button 1 is the child's escape button. The second box opens after the signal and gets
        // the same answer without anyone touching it.
        QTest::newRow("box open in the loop")
            << "box" << int(SIGTERM) << QStringList{"First shown", "answer 1", "answer 1"} + end;
        QTest::newRow("box open in FormCreate: the window never shows")
            << "create" << int(SIGINT) << QStringList{"answer 1"} + end;
        QTest::newRow("progress dialog")
            << "progress" << int(SIGHUP) << QStringList{"First shown", "progress cancelled"} + end;
        // The main window closed while a handler runs: the same end, with exit code 0.
        QTest::newRow("main window closed, progress dialog")
            << "progress" << 0 << QStringList{"First shown", "progress cancelled"} + end;
    }
    void terminationSignal() {
        QFETCH(QString, step);
        QFETCH(int, signal);
        QFETCH(QStringList, output);
        QProcess child;
        child.start(TERMINATION_CHILD, {step, QString::number(signal)});
        // The limit only keeps a child that does not end from holding up the run; a child that
        // ends sooner is not waited for.
        QVERIFY(child.waitForFinished(60000));
        // A process killed by the signal itself would be reported as CrashExit, so this tells an
        // orderly end from the signal's default action.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // The output ends with a line break, which would leave an empty last piece if empty parts
        // were kept.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 output);
        // SIGTERM is 15 on Linux, so that row expects 143; SIGINT gives 130 and SIGHUP 129.
        QCOMPARE(child.exitCode(), signal ? 128 + signal : 0);
    }
};

// The classes with Q_OBJECT are defined in this source file, so moc's output for them has to be
// included below, after their definitions.
VCL_TEST_MAIN(TestForms)
#include "tst_forms.moc"
