// The window against fixture outside libraries: broken ones, and ones that log their calls. Each
// function expects the library folder that its CTest entry puts on LD_LIBRARY_PATH.
#include "CommandButton.h"
#include "Form1.h"
#include "Label.h"
#include "ModalBoxes.h"
#include "WindowState.h"
#include "WindowTest.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <dlfcn.h>
#include <memory>
#include <vector>

namespace {

// What a recording fixture library has logged so far; nothing when it is not loaded at all.
QStringList callLog(const char* fileName) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process. Looking at the log
    // therefore cannot load the library itself, which would hide that the window had not loaded
    // it.
    void* library = dlopen(fileName, RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) {
        return {};
    }
    using Log = const char* (*)();
    const auto log = reinterpret_cast<Log>(dlsym(library, "fixtureCallLog"));
    // Drops just the reference that the dlopen above added. The library was loaded before this
    // call, so that earlier reference keeps it mapped and the log function can still be called on
    // the next line.
    dlclose(library);
    // The log is one text with a call on each line. Skipping empty parts makes an empty log an
    // empty list and keeps a final newline from counting as a call.
    return QString::fromLatin1(log()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The calls logged from now on.
class Calls {
public:
    // Remembers how many calls were logged before this moment. A library not loaded yet counts as
    // zero, so calls it logs after a later load are all included.
    explicit Calls(const char* fileName) : fileName_(fileName), from_(callLog(fileName).size()) {}
    // Reads the log afresh and drops the earlier entries, so it can be asked repeatedly and its
    // answer grows as calls arrive.
    QStringList made() const { return callLog(fileName_).mid(from_); }

private:
    // Kept as a bare pointer, so the name must outlive this object; the tests pass string
    // literals.
    const char* fileName_;
    qsizetype from_;
};

// A screen reader's press: the accessibility action, which a modal box does not stop.
void pressAsAScreenReader(QWidget& button) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    // On failure QVERIFY returns from this helper alone; the caller goes on, with the failure
    // recorded.
    QVERIFY(accessible != nullptr && accessible->actionInterface() != nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// What could show that a command ran while another one did.
struct Overlap {
    QString boxText;     // of the modal box open after the presses
    // Starts as true so that a look that never took place fails the tests, which require false.
    bool stacked = true; // whether another box opened over the first
    QStringList callsMade;
    QString command2Tag;
    QString result;
};

} // namespace

// After a command has failed, its window runs no more commands, so a test that goes on from there
// calls openFreshWindow first. A signal spy stays with the window it was made for and must be
// checked, or made anew, accordingly. The helpers divide the work: clickAndClose lets a command
// run through its boxes, while pressEverythingInsideTheBoxOf looks at the state while a box is
// still open.
class LibraryScenariosTest : public WindowTest {
    Q_OBJECT

private:
    // Clicks `button` and returns the texts of the boxes it showed.
    QStringList clickAndClose(CommandButton& button) {
        // Must exist before the click: a modal box runs its own event loop inside mouseClick,
        // which does not return until the box is closed.
        ModalBoxes boxes;
        QTest::mouseClick(&button, Qt::LeftButton);
        return boxes.texts();
    }

    // Clicks `button`; once its box is open, presses every button as a screen reader and clicks
    // one, gives the presses (animated clicks of 100 ms) time to arrive, looks, and closes the
    // box and any that came over it.
    Overlap pressEverythingInsideTheBoxOf(CommandButton& button, std::vector<const Calls*> logs) {
        Overlap seen;
        // Declared out here so that it outlives the handler that creates it and is still present
        // when the boxes close.
        std::unique_ptr<ModalBoxes> closer;
        // Shared by both handlers: the first stores the box it found, the second compares it with
        // the box then active.
        QWidget* box = nullptr;
        QTimer press;
        QTimer look;
        // A QTimer repeats by default; without this the presses would come again every 50 ms while
        // the box is open.
        press.setSingleShot(true);
        look.setSingleShot(true);
        connect(&press, &QTimer::timeout, this, [&] {
            box = QApplication::activeModalWidget();
            pressAsAScreenReader(window_->command2());
            pressAsAScreenReader(window_->command3());
            pressAsAScreenReader(window_->command1());
            // A direct click takes effect at once, unlike the animated presses above, so both ways
            // of arriving are tried.
            window_->command3().click();
            // Started after the presses, so the look comes about 450 ms after the first timer was
            // started, well after the 100 ms animated clicks have ended.
            look.start(400);
        });
        connect(&look, &QTimer::timeout, this, [&] {
            auto* messageBox = qobject_cast<QMessageBox*>(box);
            // The logs are read while the box is still open. Once it closes, the command that
            // opened it may go on and make its own calls, which would be mistaken for calls caused
            // by the presses.
            QStringList calls;
            for (const Calls* log : logs) {
                calls += log->made();
            }
            // The values follow the order of Overlap's fields. If the box was not a message box
            // the text is empty, which fails the callers' check of how it begins. A different
            // active modal widget means that a second box opened.
            seen = {messageBox != nullptr ? messageBox->text() : QString(),
                    QApplication::activeModalWidget() != box, calls, window_->command2().tag(),
                    window_->lblResult().caption()};
            // Created last, because a closer made earlier could shut the box before its state was
            // recorded.
            closer = std::make_unique<ModalBoxes>();
        });
        // The timer has to be running before the click, which blocks while the box is open; the
        // box's own event loop then delivers the timeout.
        press.start(50);
        QTest::mouseClick(&button, Qt::LeftButton);
        return seen;
    }

private slots:

    // Run with an empty folder: neither library can be found.
    void missingLibraries() {
        QSignalSpy failed(window_.get(), &Form1::commandFailed);
        const QStringList before = windowstate::splitOutputs(*window_);
        const QStringList texts = clickAndClose(window_->command1());
        // Command1 shows its explanation first and the failure report second, so the report is
        // texts[1].
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts[1].startsWith(QStringLiteral(
                     "Library cannot be loaded\n\nThe library libquarnel.so could not be "
                     "loaded.\n\nThe loader said: libquarnel.so: cannot open shared object file")),
                 qPrintable(texts[1]));
        QCOMPARE(windowstate::splitOutputs(*window_), before);
        // Checked before the window is replaced, since the spy listens to this window and not to
        // the next one.
        QCOMPARE(failed.size(), 1);

        openFreshWindow();
        const QStringList words = clickAndClose(window_->command2());
        QCOMPARE(words.size(), 2);
        QVERIFY2(words[1].contains(QStringLiteral("The library libTLBINF32.so could not be")),
                 qPrintable(words[1]));

        openFreshWindow();
        const QStringList field = clickAndClose(window_->command3());
        // Command3 has no explanation box, so the failure report is the only one, at index 0.
        QCOMPARE(field.size(), 1);
        QVERIFY(field[0].startsWith(QStringLiteral("Library cannot be loaded")));
        QCOMPARE(window_->lblResult().caption(), QStringLiteral("Result"));
    }

    // Run with our reference quarnel less its Byte2.
    void withoutByte2() {
        QSignalSpy failed(window_.get(), &Form1::commandFailed);
        const QStringList texts = clickAndClose(window_->command1());
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts[1].startsWith(QStringLiteral(
                     "Function not found\n\nThe function Byte2 was not found in the library "
                     "libquarnel.so.\n\nThe loader said: ")),
                 qPrintable(texts[1]));
        // The initial 564512345 is 0x21A5C659, whose bytes from the lowest up are 89, 198, 165 and
        // 33. Byte0 and Byte1 have already filled their cells when Byte2 turns out to be absent;
        // the other two cells keep their initial caption.
        QCOMPARE(windowstate::decimalCells(*window_),
                 (QStringList{"89", "198", "Label1", "Label1"}));
        QCOMPARE(windowstate::hexCells(*window_), (QStringList{"59", "C6", "Label1", "Label1"}));
        QCOMPARE(window_->text2().text(), QString());
        QCOMPARE(window_->label7().caption(), QString());
        QCOMPARE(failed.size(), 1);
    }

    // Run with libraries whose results carry garbage where the callers must not look.
    void dirtyResults() {
        // Splitting a value and joining it again must give it back unchanged. The values include
        // both ends of the Long range, -1 with all bits set, and 32768 (0x8000), which sets the
        // top bit of the low word.
        const QStringList values{"564512345", "-1", "-2147483648", "2147483647", "32768"};
        for (CommandButton* button : {&window_->command1(), &window_->command2()}) {
            for (const QString& value : values) {
                window_->text1().setText(value);
                clickAndClose(*button);
                QCOMPARE(window_->text2().text(), value);
            }
        }
        // The loop leaves 32768 in the field, so the value for the fixed expectations below has to
        // be put back.
        window_->text1().setText(QStringLiteral("564512345"));
        clickAndClose(window_->command2());
        QCOMPARE(windowstate::decimalCells(*window_), (QStringList{"89", "198", "165", "33"}));
        QCOMPARE(windowstate::hexCells(*window_), (QStringList{"59", "C6", "A5", "21"}));
        QCOMPARE(window_->label7().caption(), QStringLiteral("0x21A5C659"));

        // Clean Byte arguments make this ParseDword give -1: a result below zero.
        clickAndClose(window_->command3());
        QCOMPARE(window_->lblResult().caption(), QStringLiteral("-1 (0xFFFFFFFF)"));
    }
    // Run with our reference quarnel less its ParseDword.
    void withoutParseDword() {
        QSignalSpy failed(window_.get(), &Form1::commandFailed);
        const QStringList texts = clickAndClose(window_->command3());
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral(
                     "Function not found\n\nThe function ParseDword was not found in the library "
                     "libquarnel.so.")),
                 qPrintable(texts[0]));
        QCOMPARE(window_->lblResult().caption(), QStringLiteral("Result"));
        QCOMPARE(failed.size(), 1);
    }

    // Run with our reference quarnel and a TLBINF32 that lacks hibyte.
    void withoutHibyte() {
        const QStringList texts = clickAndClose(window_->command2());
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts[1].startsWith(QStringLiteral(
                     "Function not found\n\nThe function hibyte was not found in the library "
                     "libTLBINF32.so.")),
                 qPrintable(texts[1]));
        // lobyte has already delivered 89 when the lookup of hibyte fails, so just the first cell
        // is filled, and the later joining into Text2 is not reached.
        QCOMPARE(windowstate::decimalCells(*window_),
                 (QStringList{"89", "Label1", "Label1", "Label1"}));
        QCOMPARE(windowstate::hexCells(*window_),
                 (QStringList{"59", "Label1", "Label1", "Label1"}));
        QCOMPARE(window_->text2().text(), QString());
    }

    // Run with our reference quarnel and no TLBINF32 at all.
    void quarnelOnly() {
        clickAndClose(window_->command1());
        clickAndClose(window_->command3());
        QCOMPARE(window_->text2().text(), QStringLiteral("564512345"));
        // The initial start 4 and length 20 select 20 bits from bit 4 upwards: 0x21A5C659 shifted
        // right by 4 is 0x21A5C65, and its low 20 bits are 0xA5C65, or 679013.
        QCOMPARE(window_->lblResult().caption(), QStringLiteral("679013 (0xA5C65)"));

        QSignalSpy failed(window_.get(), &Form1::commandFailed);
        // Taken after Command1 has filled the cells, so the later comparison shows that a failing
        // Command2 leaves existing results in place.
        const QStringList before = windowstate::splitOutputs(*window_);
        const QStringList texts = clickAndClose(window_->command2());
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts[0].startsWith(QStringLiteral("This function will interpret the Long using "
                                                   "tlbinf32.dll")));
        QVERIFY2(texts[1].startsWith(QStringLiteral(
                     "Library cannot be loaded\n\nThe library libTLBINF32.so could not be")),
                 qPrintable(texts[1]));
        QCOMPARE(windowstate::splitOutputs(*window_), before);
        QCOMPARE(failed.size(), 1);
    }

    // The rest run with the recording libraries.
    void command1Calls() {
        Calls calls("libquarnel.so");
        clickAndClose(window_->command1());
        QCOMPARE(calls.made(),
                 (QStringList{"Byte0(564512345)", "Byte1(564512345)", "Byte2(564512345)",
                              "Byte3(564512345)", "DwordFromBytes(89, 198, 165, 33)"}));
    }

    void command2Calls() {
        Calls words("libTLBINF32.so");
        Calls bytes("libquarnel.so");
        // A value that the expected empty list cannot match, so the test fails if the callback
        // below is not run.
        QStringList madeWhileOpen{"not looked"};
        {
            ModalBoxes boxes([&](const SeenBox&) { madeWhileOpen = words.made(); });
            QTest::mouseClick(&window_->command2(), Qt::LeftButton);
            QCOMPARE(boxes.seen().size(), 1);
        }
        QCOMPARE(madeWhileOpen, QStringList());
        // The low word 0xC659 is 50777 and the high word 0x21A5 is 8613. Each word is split
        // completely before the next is fetched. The joining is still done by quarnel, as the
        // following check shows.
        QCOMPARE(words.made(), (QStringList{"loword(564512345)", "lobyte(50777)", "hibyte(50777)",
                                            "hiword(564512345)", "lobyte(8613)", "hibyte(8613)"}));
        QCOMPARE(bytes.made(), QStringList{"DwordFromBytes(89, 198, 165, 33)"});
    }

    void unreadableText1CallsNothing() {
        // Command1 and Command2 read Text1 strictly. "12abc" is refused here, although Command3
        // takes it as 12; 2147483648 is one more than a Long can hold.
        window_->text1().setText(QStringLiteral("12abc"));
        Calls words("libTLBINF32.so");
        Calls bytes("libquarnel.so");
        clickAndClose(window_->command2());
        openFreshWindow();
        window_->text1().setText(QStringLiteral("2147483648"));
        clickAndClose(window_->command1());
        QCOMPARE(words.made(), QStringList());
        QCOMPARE(bytes.made(), QStringList());
    }

    // While a command runs, inside its explanation box or its failure report, a click from any
    // source is ignored: no box, no call, no write.
    void clicksWhileACommandRunsDoNothing() {
        Calls bytes("libquarnel.so");
        Calls words("libTLBINF32.so");
        Overlap seen = pressEverythingInsideTheBoxOf(window_->command1(), {&bytes, &words});
        QVERIFY2(seen.boxText.startsWith(
                     QStringLiteral("This function will interpret the Long using quarnel.dll")),
                 qPrintable(seen.boxText));
        QVERIFY(!seen.stacked);
        QCOMPARE(seen.callsMade, QStringList());
        QCOMPARE(seen.command2Tag, QString());
        QCOMPARE(seen.result, QStringLiteral("Result"));
        // Command1 then ran alone, and nothing else ran after it.
        QTest::qWait(200);
        QCOMPARE(bytes.made(),
                 (QStringList{"Byte0(564512345)", "Byte1(564512345)", "Byte2(564512345)",
                              "Byte3(564512345)", "DwordFromBytes(89, 198, 165, 33)"}));
        QCOMPARE(words.made(), QStringList());
        QCOMPARE(window_->lblResult().caption(), QStringLiteral("Result"));

        // The same inside a failure report.
        openFreshWindow();
        window_->text1().setText(QStringLiteral("abc"));
        // With the tag set, Command1 skips its explanation, so the first box to open is the
        // failure report.
        window_->command1().setTag(QStringLiteral("shown"));
        QSignalSpy failed(window_.get(), &Form1::commandFailed);
        // The log belongs to the process and still holds the calls of the first half, so a new
        // starting point is needed after the window is replaced.
        const Calls afterReport("libquarnel.so");
        seen = pressEverythingInsideTheBoxOf(window_->command1(), {&afterReport});
        QVERIFY2(seen.boxText.startsWith(QStringLiteral("Not a number")), qPrintable(seen.boxText));
        QVERIFY(!seen.stacked);
        QCOMPARE(seen.callsMade, QStringList());
        QCOMPARE(seen.command2Tag, QString());
        QCOMPARE(seen.result, QStringLiteral("Result"));
        QCOMPARE(failed.size(), 1);
        // The program is ending: no click runs a command any more.
        QTest::qWait(200);
        window_->command3().click();
        QCOMPARE(afterReport.made(), QStringList());
        QCOMPARE(window_->lblResult().caption(), QStringLiteral("Result"));
    }

    // Qt Test runs command3Arguments once for each row added here. The call column holds the exact
    // log entry expected, which shows how each text was read: "7,5" stops at the comma and gives
    // 7, and the ties 2.5 and 3.5 go to the even 2 and 4.
    void command3Arguments_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("call");
        QTest::newRow("initial texts") << "564512345"
                                       << "4"
                                       << "20"
                                       << "ParseDword(564512345, 4, 20)";
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "ParseDword(0, 0, 0)";
        QTest::newRow("no numbers") << "abc"
                                    << "x1"
                                    << " "
                                    << "ParseDword(0, 0, 0)";
        QTest::newRow("numbers then text") << "12abc"
                                           << "3 bits"
                                           << "7,5"
                                           << "ParseDword(12, 3, 7)";
        QTest::newRow("255 accepted") << "1"
                                      << "255"
                                      << "255"
                                      << "ParseDword(1, 255, 255)";
        QTest::newRow("ties to even") << "2.5"
                                      << "2.5"
                                      << "3.5"
                                      << "ParseDword(2, 2, 4)";
        QTest::newRow("smallest Long") << "-2147483648"
                                       << "0"
                                       << "-0.4"
                                       << "ParseDword(-2147483648, 0, 0)";
    }

    void command3Arguments() {
        QFETCH(QString, value);
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(QString, call);
        window_->text1().setText(value);
        window_->txtStart().setText(start);
        window_->txtLength().setText(length);
        Calls calls("libquarnel.so");
        const QStringList boxes = clickAndClose(window_->command3());
        QCOMPARE(boxes, QStringList());
        QCOMPARE(calls.made(), QStringList{call});
        // The recording ParseDword answers 26 whatever its arguments, so the caption is the same
        // for each row and the arguments are checked through the log alone.
        QCOMPARE(window_->lblResult().caption(), QStringLiteral("26 (0x1A)"));
        QCOMPARE(window_->lblResult().size(), window_->lblResult().sizeHint());
        QCOMPARE(window_->text2().text(), QString());
        // The tag stays empty because Command3 has no explanation to mark as shown.
        QCOMPARE(window_->command3().tag(), QString());
    }

    // The fields are read in the order Text1, txtStart, txtLength, and the first one out of range
    // is reported. With 2147483648, 300 and 300 the report names Text1; with 1, 300 and 300 it
    // names txtStart. A length of 255.5 fails because it rounds to 256.
    void command3Failures_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("failing");
        QTest::newRow("length 300") << "1"
                                    << "4"
                                    << "300"
                                    << "txtLength (\"Length\")";
        QTest::newRow("start 300 before length") << "1"
                                                 << "300"
                                                 << "300"
                                                 << "txtStart (\"Start\")";
        QTest::newRow("start 256") << "1"
                                   << "256"
                                   << "1"
                                   << "txtStart (\"Start\")";
        QTest::newRow("length -1") << "1"
                                   << "1"
                                   << "-1"
                                   << "txtLength (\"Length\")";
        QTest::newRow("length 255.5") << "1"
                                      << "1"
                                      << "255.5"
                                      << "txtLength (\"Length\")";
        QTest::newRow("value first") << "2147483648"
                                     << "300"
                                     << "300"
                                     << "Text1 (\"Long\")";
        QTest::newRow("value 1e400") << "1e400"
                                     << "1"
                                     << "1"
                                     << "Text1 (\"Long\")";
    }

    void command3Failures() {
        QFETCH(QString, value);
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(QString, failing);
        window_->text1().setText(value);
        window_->txtStart().setText(start);
        window_->txtLength().setText(length);
        QSignalSpy failed(window_.get(), &Form1::commandFailed);
        Calls calls("libquarnel.so");
        const QStringList boxes = clickAndClose(window_->command3());
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("Out of range\n\n")), qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains(QStringLiteral(" in ") + failing + QStringLiteral(" lies")),
                 qPrintable(boxes[0]));
        // Even when the first two fields are good, as in "length 300", ParseDword is not called:
        // the reading of the arguments finishes before the call.
        QCOMPARE(calls.made(), QStringList());
        QCOMPARE(window_->lblResult().caption(), QStringLiteral("Result"));
        QCOMPARE(failed.size(), 1);
    }
};

// The Q_OBJECT class is defined in a source file rather than a header, so its moc output has to be
// included after it, below.
QTEST_MAIN(LibraryScenariosTest)
#include "library_scenarios_test.moc"
