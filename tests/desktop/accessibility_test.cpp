// What assistive technologies are told about the window, its controls and its boxes.
#include "CommandButton.h"
#include "Form1.h"
#include "Label.h"
#include "ModalBoxes.h"
#include "WindowTest.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace {

// The interface stays in Qt's own cache, so the tests use the pointer and never delete it.
QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// All of an interface's text, as a screen reader reads it.
QString readText(QAccessibleInterface* control) {
    // A control without a text interface gives the marker "(no text)", which keeps it apart from
    // one whose text is empty: a button reads as the marker, Text2 as "".
    QAccessibleTextInterface* text = control->textInterface();
    return text == nullptr ? QStringLiteral("(no text)") : text->text(0, text->characterCount());
}

} // namespace

// Qt Test runs the private slots in turn. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once for each row. The window under test is window_, from
// the base class.
class AccessibilityTest : public WindowTest {
    Q_OBJECT

private:
    QWidget* find(const QString& name) const {
        // Only direct children are searched, so a widget nested inside a control cannot be taken
        // for the control. The result is null when no child has the name.
        return window_->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    }

private slots:

    void theWindowIsAWindowNamedByItsCaption() {
        QAccessibleInterface* window = accessible(window_.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Form1"));
        // This is the number of rows in controls_data: 4 up to lblreassemble, 4 of Label2, 8 of
        // Label1 and 10 after them. A control added to the window needs a row there and a higher
        // count here.
        QCOMPARE(window->childCount(), 26);
    }

    // The tag of each row is also the object name by which controls() finds the widget, so a tag
    // must match its control exactly.
    void controls_data() {
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* control, QAccessible::Role role, const QString& name,
                            const QString& text) {
            QTest::newRow(control) << role << name << text;
        };
        // The expected text is the marker that readText returns for a control with no text
        // interface.
        const auto button = [&](const char* control, const char* caption) {
            row(control, QAccessible::Button, QString::fromLatin1(caption),
                QStringLiteral("(no text)"));
        };
        const auto box = [&](const char* control, const char* label, const char* text) {
            row(control, QAccessible::EditableText, QString::fromLatin1(label),
                QString::fromLatin1(text));
        };
        // Name and caption are separate because they can differ: Label1(5) is named "byte 1,
        // hexadecimal" while its caption is still "Label1".
        const auto label = [&](const char* control, const QString& name, const char* caption) {
            row(control, QAccessible::StaticText, name, QString::fromLatin1(caption));
        };
        button("Command1", "Interpret using quarnel.dll");
        box("Text1", "Long", "564512345");
        box("Text2", "Reassembled", "");
        label("lblreassemble", QStringLiteral("Reassembled"), "Reassembled");
        for (int i = 3; i >= 0; --i) {
            const QByteArray control = "Label2(" + QByteArray::number(i) + ")";
            label(control.constData(), QStringLiteral("byte%1").arg(i),
                  "byte" + QByteArray::number(i));
        }
        for (int i = 7; i >= 0; --i) {
            const QByteArray control = "Label1(" + QByteArray::number(i) + ")";
            // Indexes 0 to 3 are the decimal cells and 4 to 7 the hexadecimal ones for the same
            // bytes, so index 6 gives "byte 2, hexadecimal".
            const QString name = i < 4 ? QStringLiteral("byte %1, decimal").arg(i)
                                       : QStringLiteral("byte %1, hexadecimal").arg(i - 4);
            label(control.constData(), name, "Label1");
        }
        button("Command2", "Interpret using TLBINF32.DLL");
        label("Label3", QStringLiteral("ParseDword"), "ParseDword");
        box("txtStart", "Start", "4");
        box("txtLength", "Length", "20");
        label("Label4", QStringLiteral("Start"), "Start");
        label("Label5", QStringLiteral("Length"), "Length");
        label("lblResult", QStringLiteral("Result"), "Result");
        label("Label6", QStringLiteral("Long"), "Long");
        button("Command3", "Parse Dword");
        // The caption is empty, but a label still has a text interface, so the expected text is ""
        // and not the marker.
        label("Label7", QStringLiteral("Reassembled, hexadecimal"), "");
    }

    void controls() {
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QWidget* widget = find(QString::fromLatin1(QTest::currentDataTag()));
        // A failed QVERIFY leaves the slot at once, so a misspelt tag is reported here and the
        // null widget goes no further.
        QVERIFY(widget != nullptr);
        QAccessibleInterface* control = accessible(widget);
        QCOMPARE(control->role(), role);
        QCOMPARE(control->text(QAccessible::Name), name);
        QCOMPARE(readText(control), text);
        // The parent must be the window itself, with no container between them in the accessible
        // tree.
        QCOMPARE(control->parent()->object(), window_.get());
        if (role == QAccessible::Button) {
            QVERIFY(control->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::pressAction()));
        }
    }

    void eachTextBoxIsLabelledByTheLabelBesideIt_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("Text1") << "Label6";
        QTest::newRow("Text2") << "lblreassemble";
        QTest::newRow("txtStart") << "Label4";
        QTest::newRow("txtLength") << "Label5";
    }

    // The link is checked from both ends: the box must report one label, and that label must
    // report the box as the one thing it labels. Each size is compared before first() is called,
    // as first() needs a list that is not empty.
    void eachTextBoxIsLabelledByTheLabelBesideIt() {
        QFETCH(QString, label);
        QAccessibleInterface* box = accessible(find(QString::fromLatin1(QTest::currentDataTag())));
        QAccessibleInterface* beside = accessible(find(label));
        const auto labelledBy = box->relations(QAccessible::Label);
        QCOMPARE(labelledBy.size(), 1);
        QCOMPARE(labelledBy.first().first->object(), beside->object());
        const auto labels = beside->relations(QAccessible::Labelled);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), box->object());
    }

    // The names stay while the texts follow what the commands write.
    void cellsKeepTheirNamesAndShowTheirNewCaptions() {
        ModalBoxes boxes;
        QTest::mouseClick(&window_->command1(), Qt::LeftButton);
        QTest::mouseClick(&window_->command3(), Qt::LeftButton);
        // The bytes run from the lowest up, first in decimal and then in hexadecimal. 564512345 is
        // 0x21A5C659, so cell 0 shows 0x59 as "89" and cell 4 shows it as "59".
        const QStringList captions{"89", "198", "165", "33", "59", "C6", "A5", "21"};
        for (int i = 0; i < 8; ++i) {
            QAccessibleInterface* cell = accessible(&window_->label1(static_cast<std::size_t>(i)));
            QCOMPARE(cell->text(QAccessible::Name),
                     i < 4 ? QStringLiteral("byte %1, decimal").arg(i)
                           : QStringLiteral("byte %1, hexadecimal").arg(i - 4));
            QCOMPARE(readText(cell), captions[i]);
        }
        QCOMPARE(readText(accessible(&window_->label7())), QStringLiteral("0x21A5C659"));
        QCOMPARE(accessible(&window_->text2())->text(QAccessible::Value),
                 QStringLiteral("564512345"));
        QAccessibleInterface* result = accessible(&window_->lblResult());
        QCOMPARE(result->text(QAccessible::Name), QStringLiteral("Result"));
        // This follows from Start 4 and Length 20: 0x21A5C659 shifted right by 4 bits is
        // 0x21A5C65, and its low 20 bits are 0xA5C65, which is 679013.
        QCOMPARE(readText(result), QStringLiteral("679013 (0xA5C65)"));
    }

    // A magnifier or a braille display follows the caption character by character.
    void aCaptionsCharactersLieWhereTheLabelDrawsThem() {
        ModalBoxes boxes;
        QTest::mouseClick(&window_->command1(), Qt::LeftButton);
        Label& cell = window_->label1(1); // "198"
        QAccessibleTextInterface* text = accessible(&cell)->textInterface();
        QVERIFY(text != nullptr);
        // Character rectangles are in screen coordinates, so the label's own rectangle is mapped
        // to the screen before the two are compared.
        const QRect shown(cell.mapToGlobal(QPoint(0, 0)), cell.size());
        int right = shown.left();
        for (int offset = 0; offset < text->characterCount(); ++offset) {
            const QRect character = text->characterRect(offset);
            QVERIFY2(shown.contains(character), qPrintable(QString::number(offset)));
            // QRect::right() is the last column inside the rectangle, so a character starting at
            // 10 and 6 wide ends at 15. The next may start at 15 or later, but never further left.
            QVERIFY(character.left() >= right);
            right = character.right();
            QCOMPARE(text->offsetAtPoint(character.center()), offset);
        }
        // The offset just past the end, 3 for "198", has no character and gives a null rectangle.
        QCOMPARE(text->characterRect(text->characterCount()), QRect());
        QCOMPARE(text->offsetAtPoint(shown.bottomRight() + QPoint(5, 5)), -1);
    }

    void boxesAreAlertsWithTheirTitleAndText() {
        QAccessible::Role role{};
        QString name;
        QString value;
        QStringList buttons;
        // The handler runs while the box is open, when it is still the active modal widget. It
        // copies what it reads into the locals above, because the comparisons come after the click
        // has returned.
        ModalBoxes boxes([&](const SeenBox&) {
            QAccessibleInterface* box = accessible(QApplication::activeModalWidget());
            role = box->role();
            name = box->text(QAccessible::Name);
            value = box->text(QAccessible::Value);
            for (int i = 0; i < box->childCount(); ++i) {
                QAccessibleInterface* child = box->child(i);
                // The search looks one level below the box's own children, where the buttons sit
                // inside a container. A button directly under the box would not be collected.
                for (int j = 0; j < child->childCount(); ++j) {
                    if (child->child(j)->role() == QAccessible::Button) {
                        buttons << child->child(j)->text(QAccessible::Name);
                    }
                }
            }
        });
        QTest::mouseClick(&window_->command2(), Qt::LeftButton);
        // Checked first, because without a box the handler never runs and the locals keep their
        // empty values.
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(role, QAccessible::AlertMessage);
        QCOMPARE(name, QStringLiteral("quarnel_test"));
        QCOMPARE(value, boxes.seen().first().text);
        QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
