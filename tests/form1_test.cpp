// The window and its commands against our reference outside libraries.
#include "CommandButton.h"
#include "Failure.h"
#include "FailureReport.h"
#include "FittingFont.h"
#include "Form1.h"
#include "Label.h"
#include "LoadedLibraries.h"
#include "ModalBoxes.h"
#include "Reassembly.h"
#include "WindowState.h"
#include "WindowTest.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Lets a test table carry a failure in a column, held by a pointer that can be empty and copied
// cheaply. The macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::shared_ptr<Failure>)

namespace {

using CaptionBoxes = std::vector<CaptionBox>;

// The largest pixel size, from the base size down, at which every caption fits: each size
// measured.
int largestFittingSize(const QFont& base, const CaptionBoxes& boxes) {
    // This plain search is the yardstick for fittingFont. It measures sizes down to 7 and returns
    // 6 unmeasured, so 6 is also the answer when nothing fits.
    for (int size = QFontInfo(base).pixelSize(); size > 6; --size) {
        QFont font = base;
        font.setPixelSize(size);
        const QFontMetricsF metrics(font);
        bool fits = true;
        for (const CaptionBox& box : boxes) {
            const QRectF room(box.room);
            // The flags decide whether the caption may wrap inside the room. Text that still
            // overflows yields a rectangle larger than the room, and contains() then fails.
            fits = fits && room.contains(metrics.boundingRect(room, box.flags, box.caption));
        }
        if (fits) {
            return size;
        }
    }
    return 6;
}

// A room just wide and high enough for the caption on one line at the given size.
CaptionBox roomAtSize(const QString& caption, int size) {
    // Widths and heights are rounded up so that a fraction of a pixel does not make the caption
    // too big for its own room. The rounding may also let a larger size in, so the tests compare
    // with largestFittingSize and not with the size given here.
    QFont font = QApplication::font();
    font.setPixelSize(size);
    const QFontMetricsF metrics(font);
    return {QRect(0, 0, static_cast<int>(std::ceil(metrics.horizontalAdvance(caption))),
                  static_cast<int>(std::ceil(metrics.height()))),
            caption, 0};
}

// Both prompts are compared whole with the text of the box, so they have to match the program's
// wording character for character, spacing included.
const QString command1Prompt = QStringLiteral(
    "This function will interpret the Long using quarnel.dll into its individual bytes and then "
    "reassemble the it from those bytes using the DwordFromBytes function in the bottom "
    "textbox.");
const QString command2Prompt = QStringLiteral(
    "This function will interpret the Long using tlbinf32.dll to read the high and low words "
    "from the Long and then the high and low bytes from the words.  Then we will reassemble the "
    "long using quarnel.dll DwordFromBytes function.");

} // namespace

// Drives the form with simulated clicks and keys and reads the outcome back from its widgets. The
// tests count on window_ being in its opening state for each table row: command1 expects one
// explanation box per row, and a button whose tag is already set shows none. A test that expects a
// message box creates its ModalBoxes before the click, because that object records the boxes while
// they are open.
class Form1Test : public WindowTest {
    Q_OBJECT

private:
    // Looks only at direct children of the form and gives null when the name or the type does not
    // match, so the caller has to check the result.
    template <typename T> T* find(const QString& name) const {
        return window_->findChild<T*>(name, Qt::FindDirectChildrenOnly);
    }

    // The tests read the cells straight after this call, so they rely on the command, with any box
    // it opens, being finished when it returns.
    void click(CommandButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }

    void setText1(const QString& text) { window_->text1().setText(text); }

private slots:
    // Qt Test runs this slot ahead of the test functions. The check needs that, because later
    // tests click commands that load the libraries into this same process, where they could still
    // be found.
    void initTestCase() {
        // Nothing of either library is loaded until a command first calls it.
        Form1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!isLoaded("libquarnel.so"));
        QVERIFY(!isLoaded("libTLBINF32.so"));
    }

    // Qt Test fills the table here and then runs controls() once per row. The rectangles are in
    // twips, and the row's name doubles as the widget's object name.
    void controls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<bool>("autoSize");
        // Only labels pass autoSize; for buttons and text boxes the default stays and the value is
        // not looked at.
        const auto row = [](const char* name, const char* kind, const char* text, int left, int top,
                            int width, int height, bool autoSize = false) {
            QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(text)
                                << QRect(left, top, width, height) << autoSize;
        };
        row("Command1", "button", "Interpret using quarnel.dll", 900, 585, 1230, 540);
        row("Text1", "text box", "564512345", 1080, 135, 2700, 285);
        row("Text2", "text box", "", 2385, 3285, 1500, 330);
        row("lblreassemble", "label", "Reassembled", 990, 3285, 1005, 240);
        row("Label2(3)", "label", "byte3", 1170, 2490, 390, 195, true);
        row("Label2(2)", "label", "byte2", 1170, 2085, 390, 195, true);
        row("Label2(1)", "label", "byte1", 1170, 1680, 390, 195, true);
        row("Label2(0)", "label", "byte0", 1170, 1320, 390, 195, true);
        row("Label1(7)", "label", "Label1", 2925, 2490, 480, 195, true);
        row("Label1(6)", "label", "Label1", 2925, 2085, 480, 195, true);
        row("Label1(5)", "label", "Label1", 2925, 1680, 480, 195, true);
        row("Label1(4)", "label", "Label1", 2925, 1320, 480, 195, true);
        row("Label1(3)", "label", "Label1", 2115, 2490, 480, 195, true);
        row("Label1(2)", "label", "Label1", 2115, 2085, 480, 195, true);
        row("Label1(1)", "label", "Label1", 2115, 1680, 480, 195, true);
        row("Label1(0)", "label", "Label1", 2115, 1320, 480, 195, true);
        row("Command2", "button", "Interpret using TLBINF32.DLL", 2400, 600, 1365, 525);
        row("Label3", "label", "ParseDword", 4680, 1200, 1335, 255);
        row("txtStart", "text box", "4", 5280, 1560, 735, 375);
        row("txtLength", "text box", "20", 5280, 2040, 735, 285);
        row("Label4", "label", "Start", 4680, 1680, 330, 195, true);
        row("Label5", "label", "Length", 4680, 2040, 495, 195, true);
        row("lblResult", "label", "Result", 4800, 2640, 450, 195, true);
        row("Label6", "label", "Long", 480, 240, 360, 195, true);
        row("Command3", "button", "Parse Dword", 6120, 1800, 1335, 495);
        row("Label7", "label", "", 2400, 3720, 1575, 255);
    }

    void controls() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QRect, twips);
        QFETCH(bool, autoSize);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        auto* widget = find<QWidget>(name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        // Fifteen twips make one pixel here: Command1 at 900, 585 with 1230 by 540 twips has to
        // stand at 60, 39 with 82 by 36 pixels.
        const QRect pixels(twips.left() / 15, twips.top() / 15, twips.width() / 15,
                           twips.height() / 15);
        QCOMPARE(widget->pos(), pixels.topLeft());
        if (kind == QLatin1String("button")) {
            auto* button = qobject_cast<CommandButton*>(widget);
            QVERIFY(button != nullptr);
            QCOMPARE(button->text(), text);
            // The tag has to start out empty, since that is what makes the first click show the
            // explanation.
            QCOMPARE(button->tag(), QString());
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
            // Qt derives a shortcut from an ampersand in a button's text, so this also shows that
            // the caption brought none.
            QVERIFY(button->shortcut().isEmpty());
            QCOMPARE(button->size(), pixels.size());
        } else if (kind == QLatin1String("text box")) {
            auto* box = qobject_cast<QLineEdit*>(widget);
            QVERIFY(box != nullptr);
            QCOMPARE(box->text(), text);
            QVERIFY(!box->isReadOnly());
            QCOMPARE(box->size(), pixels.size());
        } else {
            auto* label = qobject_cast<Label*>(widget);
            QVERIFY(label != nullptr);
            QCOMPARE(label->caption(), text);
            QCOMPARE(label->autoSize(), autoSize);
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // An auto-sized label takes its size from its caption and font, so for those rows the
            // width and height in the table are not compared, only the position.
            QCOMPARE(label->size(), autoSize ? label->sizeHint() : pixels.size());
        }
    }

    void windowOpensAsTheProgramsOneWindow() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(window_->objectName(), QStringLiteral("Form1"));
        QCOMPARE(window_->size(), QSize(532, 291));
        // 26 is also the number of rows in controls_data. Together the two tests show that the
        // form has no direct child beyond the listed ones, so a new control needs a new row and a
        // new count.
        QCOMPARE(window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 26);
        QCOMPARE(QApplication::focusWidget(), &window_->command1());
    }

    void resizingMovesNothing() {
        const QRect before = window_->command3().geometry();
        window_->resize(900, 700);
        QCOMPARE(window_->command3().geometry(), before);
        // 1575 by 255 twips at 15 to the pixel; an enlarged window must not stretch the label.
        QCOMPARE(window_->label7().geometry().size(), QSize(105, 17));
    }

    void tabGoesRoundTheSevenFocusStops() {
        // Focus starts on Command1, so the first Tab reaches Text1. The eighth step shows that the
        // order closes into a ring.
        const QStringList expected{"Text1",     "Text2",    "Command2", "txtStart",
                                   "txtLength", "Command3", "Command1", "Text1"};
        QStringList visited;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // The focus widget is asked for anew at each step, because the key has to go to
            // whichever control the previous Tab reached.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, expected);
        // From Text1 the first step back goes to Command1 and the second to Command3, so the ring
        // is also crossed backwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Command3"));
    }

    void spaceOnTheFocusedButtonClicksIt() {
        ModalBoxes boxes;
        // keyClick sends both press and release, and a Qt button counts as clicked only on the
        // release. Text2 then holds the opening number of Text1, which shows that the command ran
        // to its end.
        QTest::keyClick(&window_->command1(), Qt::Key_Space);
        QCOMPARE(boxes.texts(), QStringList{command1Prompt});
        QCOMPARE(window_->text2().text(), QStringLiteral("564512345"));
    }

    void everyFixedCaptionFitsWhole() {
        const QFontMetricsF metrics(window_->font());
        for (auto* button : window_->findChildren<CommandButton*>()) {
            // Buttons are measured with the wrapping flags inside the rectangle they draw their
            // caption in, while fixed labels further down have to fit on one line. Auto-sized
            // labels are left out because they grow with their caption.
            const QRectF room = button->captionRect();
            const QRectF needed =
                metrics.boundingRect(room, CommandButton::captionFlags, button->text());
            QVERIFY2(room.contains(needed), qPrintable(button->objectName()));
        }
        for (auto* label : window_->findChildren<Label*>()) {
            if (!label->autoSize()) {
                QVERIFY2(metrics.horizontalAdvance(label->caption()) <= label->width(),
                         qPrintable(label->objectName()));
                QVERIFY2(metrics.height() <= label->height(), qPrintable(label->objectName()));
            }
        }
    }

    void fontIsTheDefaultFamilyAtTheLargestSizeThatFits() {
        const QFont base = QApplication::font();
        const QFont chosen = window_->font();
        QCOMPARE(chosen.family(), base.family());
        // QFontInfo reports the pixel size in real use; QFont::pixelSize() would give -1 for a
        // font set in points.
        QVERIFY(QFontInfo(chosen).pixelSize() <= QFontInfo(base).pixelSize());
        // One pixel more and the widest button caption line no longer fits.
        QFont larger = chosen;
        // The test for "largest" is indirect: at one pixel more, some caption must overflow,
        // unless the chosen size already equals the base size, which is the upper limit.
        larger.setPixelSize(QFontInfo(chosen).pixelSize() + 1);
        const QFontMetricsF metrics(larger);
        bool anyTooWide = false;
        for (auto* button : window_->findChildren<CommandButton*>()) {
            const QRectF room = button->captionRect();
            anyTooWide |= !room.contains(
                metrics.boundingRect(room, CommandButton::captionFlags, button->text()));
        }
        for (auto* label : window_->findChildren<Label*>()) {
            anyTooWide |=
                !label->autoSize() && metrics.horizontalAdvance(label->caption()) > label->width();
        }
        QVERIFY(anyTooWide || QFontInfo(chosen).pixelSize() == QFontInfo(base).pixelSize());
    }

    // The size comes from one measurement, scaled: it must still be the largest that fits, also
    // where a caption only just fits or a wrapped caption takes fewer lines when smaller.
    void fittingFontIsTheLargestSizeThatFits_data() {
        QTest::addColumn<CaptionBoxes>("boxes");
        const int wrapped = CommandButton::captionFlags;
        const QString caption = QStringLiteral("Reassembled");
        QTest::newRow("all fit at the base size")
            << CaptionBoxes{{QRect(0, 0, 400, 40), caption, 0}};
        // The same room as lblreassemble: 1005 by 240 twips are 67 by 16 pixels.
        QTest::newRow("the window's caption") << CaptionBoxes{{QRect(0, 0, 67, 16), caption, 0}};
        // The room of Command1, 82 by 36 pixels, less one pixel on each side. With wrapping the
        // height needed drops by a whole line at some size, so it does not shrink in proportion to
        // the font.
        QTest::newRow("a wrapped caption that loses a line") << CaptionBoxes{
            {QRect(1, 1, 80, 34), QStringLiteral("Interpret using quarnel.dll"), wrapped}};
        QTest::newRow("a word wider than its wrapped room")
            << CaptionBoxes{{QRect(0, 0, 40, 60), QStringLiteral("TLBINF32.DLL"), wrapped}};
        for (const char* shown : {"Reassembled", "Length", "ParseDword", "0xDDDDDDDD"}) {
            // The number of rows depends on the default font of the machine. The size is part of
            // the row's name, which keeps the names distinct.
            for (int size = 7; size < QFontInfo(QApplication::font()).pixelSize(); ++size) {
                const QByteArray name =
                    QByteArray(shown) + " only just fits at " + QByteArray::number(size) + " px";
                QTest::newRow(name.constData())
                    << CaptionBoxes{roomAtSize(QString::fromLatin1(shown), size)};
            }
        }
        // No size down to 7 fits into 3 by 3 pixels, so the floor of 6 is expected.
        QTest::newRow("nothing fits") << CaptionBoxes{{QRect(0, 0, 3, 3), caption, 0}};
    }

    void fittingFontIsTheLargestSizeThatFits() {
        QFETCH(CaptionBoxes, boxes);
        const QFont base = QApplication::font();
        const QFont chosen = fittingFont(base, boxes);
        QCOMPARE(chosen.family(), base.family());
        QCOMPARE(QFontInfo(chosen).pixelSize(), largestFittingSize(base, boxes));
    }

    void command1_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("decimal");
        QTest::addColumn<QStringList>("hex");
        QTest::addColumn<QString>("reassembled");
        QTest::addColumn<QString>("eightDigitHex");
        // 564512345 is 0x21A5C659. The cells list the lowest byte first: 0x59 is 89, 0xC6 is 198,
        // 0xA5 is 165 and 0x21 is 33.
        QTest::newRow("564512345") << "564512345" << QStringList{"89", "198", "165", "33"}
                                   << QStringList{"59", "C6", "A5", "21"} << "564512345"
                                   << "0x21A5C659";
        QTest::newRow("0") << "0" << QStringList{"0", "0", "0", "0"}
                           << QStringList{"00", "00", "00", "00"} << "0"
                           << "0x00000000";
        QTest::newRow("-1") << "-1" << QStringList{"255", "255", "255", "255"}
                            << QStringList{"FF", "FF", "FF", "FF"} << "-1"
                            << "0xFFFFFFFF";
        QTest::newRow("2147483647") << "2147483647" << QStringList{"255", "255", "255", "127"}
                                    << QStringList{"FF", "FF", "FF", "7F"} << "2147483647"
                                    << "0x7FFFFFFF";
        // Only the top bit is set, so the highest byte is 128 and the other three are 0.
        // Reassembling has to carry that bit into the sign to get the negative number back.
        QTest::newRow("-2147483648") << "-2147483648" << QStringList{"0", "0", "0", "128"}
                                     << QStringList{"00", "00", "00", "80"} << "-2147483648"
                                     << "0x80000000";
        QTest::newRow("16843009") << "16843009" << QStringList{"1", "1", "1", "1"}
                                  << QStringList{"01", "01", "01", "01"} << "16843009"
                                  << "0x01010101";
        // Text1 accepts exponent notation. Text2 shows the value as plain digits, 250, while Text1
        // keeps what was typed.
        QTest::newRow("2.5e2") << "2.5e2" << QStringList{"250", "0", "0", "0"}
                               << QStringList{"FA", "00", "00", "00"} << "250"
                               << "0x000000FA";
    }

    void command1() {
        QFETCH(QString, text);
        QFETCH(QStringList, decimal);
        QFETCH(QStringList, hex);
        QFETCH(QString, reassembled);
        QFETCH(QString, eightDigitHex);
        setText1(text);
        // Puts other text into Text2 first, so that a command that left the box alone would be
        // noticed.
        window_->text2().setText(QStringLiteral("typed by the user"));
        ModalBoxes boxes;
        QSignalSpy failed(window_.get(), &Form1::commandFailed);
        click(window_->command1());
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(windowstate::decimalCells(*window_), decimal);
        QCOMPARE(windowstate::hexCells(*window_), hex);
        QCOMPARE(window_->text2().text(), reassembled);
        QCOMPARE(window_->label7().caption(), eightDigitHex);
        QCOMPARE(failed.size(), 0);
        // The cells auto-size, so after the command each of the eight has to have taken the size
        // of its new caption and not kept the old one.
        for (std::size_t i = 0; i < 8; ++i) {
            QCOMPARE(window_->label1(i).size(), window_->label1(i).sizeHint());
        }
        QCOMPARE(window_->text1().text(), text);
    }

    void explanationBoxComesFirstAndOnlyOnce() {
        QStringList cellsWhileOpen;
        // The callback runs while the box is open. Finding the outputs unchanged at that moment
        // proves that the explanation comes before any of them is written.
        ModalBoxes boxes(
            [&](const SeenBox&) { cellsWhileOpen = windowstate::splitOutputs(*window_); });
        const QStringList before = windowstate::splitOutputs(*window_);
        click(window_->command1());
        QCOMPARE(cellsWhileOpen, before);
        QCOMPARE(boxes.seen().size(), 1);
        const SeenBox& box = boxes.seen().first();
        QCOMPARE(box.title, QStringLiteral("quarnel_test"));
        QCOMPARE(box.text, command1Prompt);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.buttonCount, 1);
        QVERIFY(box.modal);
        QCOMPARE(window_->command1().tag(), QStringLiteral("shown"));

        // 65536 is 0x00010000, so only byte2 is 1. Two more clicks leave the count of boxes at
        // one, yet the cells change: the tag silences the explanation and not the work.
        setText1(QStringLiteral("65536"));
        click(window_->command1());
        click(window_->command1());
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(windowstate::decimalCells(*window_), (QStringList{"0", "0", "1", "0"}));
    }

    void aTagOtherThanEmptyShowsNoBox() {
        // What counts is whether the tag is empty, not whether it reads "shown". A foreign value
        // suppresses the box too and is left as it was.
        window_->command1().setTag(QStringLiteral("anything"));
        ModalBoxes boxes;
        click(window_->command1());
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(window_->command1().tag(), QStringLiteral("anything"));
    }

    void splitButtonsExplainThemselvesIndependently() {
        ModalBoxes boxes;
        click(window_->command1());
        click(window_->command2());
        click(window_->command1());
        click(window_->command2());
        // Four clicks give two boxes, one per button: having explained one split does not silence
        // the other, and the second round is quiet.
        QCOMPARE(boxes.texts(), (QStringList{command1Prompt, command2Prompt}));
    }

    void command2_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("decimal");
        QTest::addColumn<QStringList>("hex");
        QTest::newRow("564512345") << "564512345" << QStringList{"89", "198", "165", "33"}
                                   << QStringList{"59", "C6", "A5", "21"};
        QTest::newRow("0") << "0" << QStringList{"0", "0", "0", "0"}
                           << QStringList{"00", "00", "00", "00"};
        QTest::newRow("-1") << "-1" << QStringList{"255", "255", "255", "255"}
                            << QStringList{"FF", "FF", "FF", "FF"};
        // The high word is 1 and the low word 0, so the single 1 has to land in byte2. Swapped
        // words would put it in byte0.
        QTest::newRow("65536") << "65536" << QStringList{"0", "0", "1", "0"}
                               << QStringList{"00", "00", "01", "00"};
        QTest::newRow("2147483647") << "2147483647" << QStringList{"255", "255", "255", "127"}
                                    << QStringList{"FF", "FF", "FF", "7F"};
        // The high word is 0x8000, which splits into 0 for byte2 and 128 for byte3; a sign carried
        // along from the negative number would spoil the 128.
        QTest::newRow("-2147483648") << "-2147483648" << QStringList{"0", "0", "0", "128"}
                                     << QStringList{"00", "00", "00", "80"};
    }

    void command2() {
        QFETCH(QString, text);
        QFETCH(QStringList, decimal);
        QFETCH(QStringList, hex);
        setText1(text);
        ModalBoxes boxes;
        click(window_->command2());
        QCOMPARE(boxes.texts(), QStringList{command2Prompt});
        QCOMPARE(window_->command2().tag(), QStringLiteral("shown"));
        QCOMPARE(window_->command1().tag(), QString());
        QCOMPARE(windowstate::decimalCells(*window_), decimal);
        QCOMPARE(windowstate::hexCells(*window_), hex);
        // The two texts can be compared directly only because the rows are written as plain
        // decimal numbers. A row such as 2.5e2 would need an expected text of its own, as in
        // command1_data.
        QCOMPARE(window_->text2().text(), window_->text1().text());
    }

    void bothSplitsShowTheSameTable() {
        // The fixed values sit on both sides of the byte, word and sign boundaries. The lowest
        // number is written as a subtraction because 2147483648 by itself does not fit an int.
        std::vector<qint32> values{
            0,     1,     -1,     255,    256,        65535,           65536,
            32767, 32768, -32768, -32769, 2147483647, -2147483647 - 1, 564512345};
        // A fixed seed yields the same 300 numbers on each run, so a mismatch can be repeated. The
        // unsigned arithmetic wraps at 32 bits by definition; the first number comes out as
        // 87628868.
        std::uint32_t state = 12345;
        for (int i = 0; i < 300; ++i) {
            state = state * 1664525U + 1013904223U;
            values.push_back(static_cast<qint32>(state));
        }
        ModalBoxes boxes;
        for (const qint32 value : values) {
            setText1(QString::number(value));
            click(window_->command1());
            const QStringList byBytes = windowstate::splitOutputs(*window_);
            // Removes what the first command left in Text2, so that text found there afterwards
            // was written by the second.
            window_->text2().clear();
            click(window_->command2());
            QCOMPARE(windowstate::splitOutputs(*window_), byBytes);
        }
        // One box per button over all 314 values, since the loop keeps using the same window and
        // its tags stay set.
        QCOMPARE(boxes.seen().size(), 2);
    }

    void command3ShowsTheResult() {
        ModalBoxes boxes;
        QSignalSpy failed(window_.get(), &Form1::commandFailed);
        const QStringList before = windowstate::splitOutputs(*window_);
        click(window_->command3());
        QVERIFY(boxes.seen().isEmpty());
        // Start 4 and length 20 on 0x21A5C659: dropping the lowest 4 bits leaves 0x21A5C65, and
        // its lowest 20 bits are 0xA5C65, which is 679013.
        QCOMPARE(window_->lblResult().caption(), QStringLiteral("679013 (0xA5C65)"));
        QCOMPARE(window_->lblResult().size(), window_->lblResult().sizeHint());
        QCOMPARE(windowstate::splitOutputs(*window_), before);
        QCOMPARE(window_->command3().tag(), QString());

        // A length of zero takes no bits and is a valid request: the result is 0 and no failure is
        // signalled.
        window_->txtStart().setText(QStringLiteral("0"));
        window_->txtLength().setText(QStringLiteral("0"));
        click(window_->command3());
        QCOMPARE(window_->lblResult().caption(), QStringLiteral("0 (0x0)"));
        QCOMPARE(window_->lblResult().size(), window_->lblResult().sizeHint());
        QCOMPARE(failed.size(), 0);
    }

    void unreadableText1_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("report");
        const QString notANumber = QStringLiteral(
            "Not a number\n\nThe text \"%1\" in Text1 (\"Long\") cannot be read as a number.\n\n"
            "quarnel_test ends when you close this message.");
        const QString outOfRange = QStringLiteral(
            "Out of range\n\nThe number \"%1\" in Text1 (\"Long\") lies outside the range of a "
            "Long (-2147483648 to 2147483647).\n\nquarnel_test ends when you close this "
            "message.");
        // Hexadecimal notation and "inf" are refused as numbers, and a number followed by letters
        // is not read up to the letters. The row with tags shows that markup is quoted as it was
        // typed.
        for (const char* text : {"", "abc", "12abc", "<b>1</b>", "0x10", "inf"}) {
            QTest::newRow(*text != '\0' ? text : "empty")
                << QString::fromLatin1(text) << notANumber.arg(text);
        }
        // 2147483647.5 is refused although it lies only half above the highest Long. 1e400 is too
        // large even for a double, yet it is reported as out of range and not as unreadable.
        for (const char* text : {"2147483648", "-2147483649", "2147483647.5", "1e400"}) {
            QTest::newRow(text) << QString::fromLatin1(text) << outOfRange.arg(text);
        }
    }

    void unreadableText1() {
        QFETCH(QString, text);
        QFETCH(QString, report);
        setText1(text);
        const QStringList before = windowstate::splitOutputs(*window_);
        ModalBoxes boxes;
        QSignalSpy failed(window_.get(), &Form1::commandFailed);
        click(window_->command1());
        // The explanation comes first even when Text1 cannot be read, so the report is the second
        // box.
        QCOMPARE(boxes.texts(), (QStringList{command1Prompt, report}));
        const SeenBox& shown = boxes.seen().last();
        QCOMPARE(shown.title, QStringLiteral("quarnel_test"));
        QCOMPARE(shown.icon, QMessageBox::NoIcon);
        QCOMPARE(shown.buttonCount, 1);
        QCOMPARE(shown.textFormat, Qt::PlainText);
        QCOMPARE(window_->command1().tag(), QStringLiteral("shown"));
        // A failed command leaves the previous outputs as they were, and the tag checked above
        // stays set: the explanation counts as shown although the command did not succeed.
        QCOMPARE(windowstate::splitOutputs(*window_), before);
        QCOMPARE(failed.size(), 1);
    }

    // A developer copies the report: selectable with the mouse, and Ctrl+C takes all of it as
    // plain text, also when only a part is selected.
    void failureReportCanBeSelectedAndCopiedWhole() {
        setText1(QStringLiteral("<b>12abc</b>"));
        // Setting the tag by hand suppresses the explanation, so the callback below runs once, for
        // the report alone.
        window_->command1().setTag(QStringLiteral("shown"));
        // Starts with an empty clipboard, so text from an earlier test cannot pass for a
        // successful copy.
        QApplication::clipboard()->clear();
        Qt::TextInteractionFlags flags;
        QString copied;
        QString boxText;
        ModalBoxes boxes([&](const SeenBox& seen) {
            boxText = seen.text;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // qt_msgbox_label is the object name Qt gives to the text label inside a QMessageBox.
            // The label is examined in the callback because the box is open only then.
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            flags = label->textInteractionFlags();
            label->setFocus();
            // Selects three characters. A plain QLabel would copy just those, whereas the whole
            // report is expected.
            label->setSelection(0, 3);
            QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
            copied = QApplication::clipboard()->text();
        });
        click(window_->command1());
        QCOMPARE(boxes.seen().size(), 1);
        QVERIFY(flags.testFlag(Qt::TextSelectableByMouse));
        QVERIFY(boxText.startsWith(QStringLiteral("Not a number\n\nThe text \"<b>12abc</b>\"")));
        QCOMPARE(copied, boxText);
    }

    // A path or a library's words can hold one word wider than the screen: the report wraps
    // it inside its box, which stays on the screen, and Ctrl+C still copies it whole.
    void failureReportWrapsALongWordInsideTheBox_data() {
        QTest::addColumn<std::shared_ptr<Failure>>("failure");
        QTest::addColumn<QString>("word");
        const std::string folder = "/home/" + std::string(300, 'x');
        QTest::newRow("a path") << std::make_shared<Failure>(Failure::functionNotFound(
                                       "Byte0", folder + "/libquarnel.so", "undefined symbol"))
                                << QString::fromStdString(folder + "/libquarnel.so.");
        // The word has 906 characters and the whole message 938, which stays below the 1000 at
        // which a loader message is cut.
        const std::string needed = "lib" + std::string(900, 'y') + ".so";
        QTest::newRow("the loader's words")
            << std::make_shared<Failure>(Failure::libraryNotLoaded(
                   "libquarnel.so", needed + ": cannot open shared object file"))
            << QString::fromStdString(needed + ":");
        // An "e" followed by the combining acute accent U+0301: one letter on the screen but two
        // characters in the string, so a line break could fall between them.
        const std::string accents = "e\xCC\x81";
        std::string marked;
        for (int i = 0; i < 200; ++i) {
            marked += accents;
        }
        QTest::newRow("a word of accented letters")
            << std::make_shared<Failure>(
                   Failure::libraryFailure("Byte0", "/lib/libquarnel.so", marked))
            << QString::fromStdString(marked);
    }

    void failureReportWrapsALongWordInsideTheBox() {
        QFETCH(std::shared_ptr<Failure>, failure);
        QFETCH(QString, word);
        const QString report = QString::fromStdString(failure->report());
        // Makes sure that the long word stands unshortened in the report; otherwise the checks
        // below could pass without any long word to wrap.
        QVERIFY(report.contains(QStringLiteral(" ") + word));
        QApplication::clipboard()->clear();
        QRect box;
        QRect screen;
        QSize label;
        QSize needed;
        QString shown;
        QString copied;
        ModalBoxes boxes([&](const SeenBox& seen) {
            auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            auto* text = open->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            // Takes the frame along with the box, and compares it with the part of the screen that
            // is free for windows. The values are copied because the box is gone by the time they
            // are checked.
            box = open->frameGeometry();
            screen = open->screen()->availableGeometry();
            label = text->size();
            needed = text->minimumSizeHint();
            shown = seen.text;
            text->setFocus();
            QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
            copied = QApplication::clipboard()->text();
        });
        // Shows the report directly, without a command, so no explanation box comes before it.
        showFailureReport(window_.get(), *failure);
        QCOMPARE(boxes.seen().size(), 1);
        QVERIFY2(needed.width() <= label.width(),
                 qPrintable(QStringLiteral("its widest word needs %1 pixels, the label has %2")
                                .arg(needed.width())
                                .arg(label.width())));
        QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("box %1x%2 at %3,%4")
                                                      .arg(box.width())
                                                      .arg(box.height())
                                                      .arg(box.x())
                                                      .arg(box.y())));
        // Nothing is shown but the report, no accent is torn from its letter, and nothing else
        // is copied.
        QCOMPARE(QString(shown).remove(QChar(0x200B)), report);
        // U+200B is a zero-width space, which lets a line break where no blank stands. Placed in
        // front of U+0301 it would part the accent from its letter.
        QVERIFY(!shown.contains(QString(QChar(0x200B)) + QChar(0x0301)));
        // The copied text equals the report exactly, so the zero-width spaces allowed in the shown
        // text must not reach the clipboard.
        QCOMPARE(copied, report);
    }

    // The reassembly reads the decimal cells from byte3 down, so of several unreadable cells
    // the report names the highest; it stops before writing Text2 or Label7.
    void reassemblyNamesTheHighestUnreadableCell_data() {
        QTest::addColumn<QStringList>("cells"); // the captions of decimal cells 0 to 3
        QTest::addColumn<QString>("report");
        // The first arg() fills %1 with the text and the second fills both places of %2 with the
        // cell's number.
        const QString notANumber = QStringLiteral(
            "Not a number\n\nThe text \"%1\" in Label1(%2) (decimal cell of byte%2) cannot be "
            "read as a number.\n\nquarnel_test ends when you close this message.");
        const QString outOfRange = QStringLiteral(
            "Out of range\n\nThe number \"%1\" in Label1(%2) (decimal cell of byte%2) lies "
            "outside the range of a Byte (0 to 255).\n\nquarnel_test ends when you close this "
            "message.");
        QTest::newRow("all four, as the window opens")
            << QStringList{"Label1", "Label1", "Label1", "Label1"}
            << notANumber.arg(QStringLiteral("Label1")).arg(3);
        QTest::newRow("byte0 and byte2")
            << QStringList{"zero", "1", "two", "3"} << notANumber.arg(QStringLiteral("two")).arg(2);
        QTest::newRow("byte0 and byte1")
            << QStringList{"zero", "one", "2", "3"} << notANumber.arg(QStringLiteral("one")).arg(1);
        QTest::newRow("byte0 alone")
            << QStringList{"zero", "1", "2", "3"} << notANumber.arg(QStringLiteral("zero")).arg(0);
        // 256 is one above the highest Byte. Since byte3 is read first, its range failure is
        // reported and the unreadable byte0 is not reached.
        QTest::newRow("byte3 out of range, byte0 not a number")
            << QStringList{"zero", "1", "2", "256"} << outOfRange.arg(QStringLiteral("256")).arg(3);
    }

    void reassemblyNamesTheHighestUnreadableCell() {
        QFETCH(QStringList, cells);
        QFETCH(QString, report);
        for (std::size_t cell = 0; cell < 4; ++cell) {
            window_->label1(cell).setCaption(cells.at(static_cast<qsizetype>(cell)));
        }
        // Taken after the captions are set, so the comparison at the end sees only what the
        // reassembly itself changed.
        const QStringList before = windowstate::splitOutputs(*window_);
        try {
            // Called directly and not by a click, so that the exception reaches this test instead
            // of ending in a report box.
            commands::reassemble(*window_);
            QFAIL("the reassembly read every cell");
        } catch (const Failure& failure) {
            QCOMPARE(QString::fromStdString(failure.report()), report);
        }
        QCOMPARE(windowstate::splitOutputs(*window_), before);
    }
};

// Creates the QApplication that the widgets need and runs the private slots as tests. The moc
// output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
