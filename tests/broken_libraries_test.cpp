// The window against broken outside libraries. Each function expects the library folder that
// its own CTest entry puts on LD_LIBRARY_PATH, so CTest runs each in a process of its own.
#include "CommandButton.h"
#include "Form1.h"
#include "Label.h"
#include "ModalBoxes.h"
#include "WindowState.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Clicks real buttons and checks the boxes shown, the cells filled and the commandFailed signal. A
// library stays loaded for the life of a process, which is why the functions cannot share one.
class BrokenLibrariesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Form1> window_;

    // Clicks `button` and returns the texts of the boxes it showed.
    QStringList clickAndClose(CommandButton& button) {
        // Must exist before the click: a modal box holds mouseClick() until it is closed, and this
        // object's timer is what closes it.
        ModalBoxes boxes;
        QTest::mouseClick(&button, Qt::LeftButton);
        return boxes.texts();
    }

private slots:
    // Qt Test calls this before each test function, and missingLibraries() also calls it directly
    // to swap in a new window halfway.
    void init() {
        window_ = std::make_unique<Form1>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() {
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        window_.reset();
    }

    // Run with an empty folder: neither library can be found.
    void missingLibraries() {
        // The spy watches this first window. The init() calls below replace it, so the count is
        // checked before them.
        QSignalSpy failed(window_.get(), &Form1::commandFailed);
        const QStringList before = windowstate::splitOutputs(*window_);
        const QStringList texts = clickAndClose(window_->command1());
        // On a fresh window a split command shows its explanation first, so the failure is
        // texts[1].
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts[1].startsWith(QStringLiteral(
                     "Library cannot be loaded\n\nThe library libquarnel.so could not be "
                     "loaded.\n\nThe loader said: libquarnel.so: cannot open shared object file")),
                 qPrintable(texts[1]));
        QCOMPARE(windowstate::splitOutputs(*window_), before);
        QCOMPARE(failed.size(), 1);

        init();
        const QStringList words = clickAndClose(window_->command2());
        QCOMPARE(words.size(), 2);
        QVERIFY2(words[1].contains(QStringLiteral("The library libTLBINF32.so could not be")),
                 qPrintable(words[1]));

        init();
        const QStringList field = clickAndClose(window_->command3());
        // Command3 has no explanation box, so here the failure is the first and sole text.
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
        // A row is written as soon as its byte is known: Byte0 gives 89 (59 in hex) and Byte1
        // gives 198 (C6), then the missing Byte2 leaves the last two rows at their starting
        // captions.
        QCOMPARE(windowstate::decimalCells(*window_),
                 (QStringList{"89", "198", "Label1", "Label1"}));
        QCOMPARE(windowstate::hexCells(*window_), (QStringList{"59", "C6", "Label1", "Label1"}));
        // The reassembly comes after the fourth row, so neither of its outputs has been written.
        QCOMPARE(window_->text2().text(), QString());
        QCOMPARE(window_->label7().caption(), QString());
        QCOMPARE(failed.size(), 1);
    }

    // Run with libraries whose results carry garbage where the callers must not look.
    void dirtyResults() {
        // The values include both ends of a Long and 32768, whose low word 0x8000 turns negative
        // if a library sign-extends it.
        const QStringList values{"564512345", "-1", "-2147483648", "2147483647", "32768"};
        for (CommandButton* button : {&window_->command1(), &window_->command2()}) {
            for (const QString& value : values) {
                window_->text1().setText(value);
                clickAndClose(*button);
                // Text2 is put together from the four cells, so it equals the input only if no
                // garbage reached any of them.
                QCOMPARE(window_->text2().text(), value);
            }
        }
        window_->text1().setText(QStringLiteral("564512345"));
        clickAndClose(window_->command2());
        // 564512345 is 0x21A5C659, so from the lowest byte up the cells read 59, C6, A5, 21.
        QCOMPARE(windowstate::decimalCells(*window_), (QStringList{"89", "198", "165", "33"}));
        QCOMPARE(windowstate::hexCells(*window_), (QStringList{"59", "C6", "A5", "21"}));
        QCOMPARE(window_->label7().caption(), QStringLiteral("0x21A5C659"));
    }
};

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is declared in this source file and not in a header.
QTEST_MAIN(BrokenLibrariesTest)
#include "broken_libraries_test.moc"
