#include "Form1.h"

#include "Accessibility.h"
#include "CommandButton.h"
#include "Commands.h"
#include "Controls.h"
#include "Failure.h"
#include "FailureReport.h"
#include "FittingFont.h"
#include "Label.h"
#include "MessageBox.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <optional>
#include <utility>
#include <vector>

namespace {

using controls::placeOf;

constexpr int pixels(int twips) {
    return twips / controls::twipsPerPixel;
}

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QWidget* makeControl(const controls::Control& entry, QWidget* window) {
    QWidget* widget = nullptr;
    switch (entry.kind) {
    case controls::Kind::button:
        widget = new CommandButton(qText(entry.initialText), window);
        break;
    case controls::Kind::textBox:
        widget = new QLineEdit(qText(entry.initialText), window);
        break;
    case controls::Kind::label:
    case controls::Kind::autoSizeLabel:
        widget = new Label(qText(entry.initialText), entry.kind == controls::Kind::autoSizeLabel,
                           window);
        break;
    }
    widget->setObjectName(qText(entry.name));
    widget->setGeometry(pixels(entry.left), pixels(entry.top), pixels(entry.width),
                        pixels(entry.height));
    return widget;
}

// QLineEdit keeps this much room above and below its text.
constexpr int lineEditVerticalMargin = 1;

QRect textRoom(const QLineEdit& box) {
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.rect = QRect(QPoint(), box.size());
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    return box.style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, &box)
        .adjusted(0, lineEditVerticalMargin, 0, -lineEditVerticalMargin);
}

} // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
    accessibility::install();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    resize(pixels(controls::clientWidth), pixels(controls::clientHeight));

    for (std::size_t place = 0; place < controls::form1.size(); ++place) {
        controls_[place] = makeControl(controls::form1[place], this);
    }
    fitFont();
    // Auto-size labels take their size in the chosen font: a changed font has sized them
    // already (cached, so this costs nothing then), the default font kept has not.
    for (QWidget* widget : controls_) {
        if (auto* label = qobject_cast<Label*>(widget); label && label->autoSize()) {
            label->adjustSize();
        }
    }
    // The toolkit reads a box's name from the label whose buddy it is.
    for (const auto& [label, box] : controls::labelledBoxes) {
        control<Label>(label).setBuddy(controls_[box]);
    }

    connect(&command1(), &QPushButton::clicked, this,
            [this] { run(commands::interpretUsingQuarnel); });
    connect(&command2(), &QPushButton::clicked, this,
            [this] { run(commands::interpretUsingTlbinf32); });
    connect(&command3(), &QPushButton::clicked, this, [this] { run(commands::parseDword); });

    command1().setFocus();
}

template <typename Control> Control& Form1::control(std::size_t place) const {
    return *static_cast<Control*>(controls_[place]);
}

CommandButton& Form1::command1() const {
    return control<CommandButton>(placeOf("Command1"));
}
CommandButton& Form1::command2() const {
    return control<CommandButton>(placeOf("Command2"));
}
CommandButton& Form1::command3() const {
    return control<CommandButton>(placeOf("Command3"));
}
QLineEdit& Form1::text1() const {
    return control<QLineEdit>(placeOf("Text1"));
}
QLineEdit& Form1::text2() const {
    return control<QLineEdit>(placeOf("Text2"));
}
QLineEdit& Form1::txtStart() const {
    return control<QLineEdit>(placeOf("txtStart"));
}
QLineEdit& Form1::txtLength() const {
    return control<QLineEdit>(placeOf("txtLength"));
}
Label& Form1::label1(std::size_t index) const {
    return control<Label>(controls::label1(index));
}
Label& Form1::label7() const {
    return control<Label>(placeOf("Label7"));
}
Label& Form1::lblResult() const {
    return control<Label>(placeOf("lblResult"));
}

std::string Form1::text(commands::Place place) const {
    QString text;
    switch (controls::form1.at(place).kind) {
    case controls::Kind::button:
        text = control<CommandButton>(place).text();
        break;
    case controls::Kind::textBox:
        text = control<QLineEdit>(place).text();
        break;
    case controls::Kind::label:
    case controls::Kind::autoSizeLabel:
        text = control<Label>(place).caption();
        break;
    }
    return text.toStdString();
}

void Form1::setText(commands::Place place, std::string_view text) {
    const QString shown = qText(text);
    switch (controls::form1.at(place).kind) {
    case controls::Kind::button:
        control<CommandButton>(place).setText(shown);
        break;
    case controls::Kind::textBox:
        control<QLineEdit>(place).setText(shown);
        break;
    case controls::Kind::label:
    case controls::Kind::autoSizeLabel:
        control<Label>(place).setCaption(shown);
        break;
    }
}

std::string Form1::tag(commands::Place button) const {
    return control<CommandButton>(button).tag().toStdString();
}

void Form1::setTag(commands::Place button, std::string_view tag) {
    control<CommandButton>(button).setTag(qText(tag));
}

void Form1::showMessage(std::string_view text) {
    showMessageBox(this, qText(text));
}

void Form1::run(void (*command)(commands::Form&)) {
    // Commands never overlap: a click that arrives while one runs (inside its explanation box
    // or its failure report, where a modal box does not stop a screen reader's press action,
    // or from any other source) does nothing.
    if (commandRunning_) {
        return;
    }
    commandRunning_ = true;
    const std::optional<Failure> failure = failureOf(command, *this);
    if (!failure) {
        commandRunning_ = false;
        return;
    }
    // The program ends after the report: commandRunning_ stays set, so no click runs again.
    showFailureReport(this, *failure);
    emit commandFailed();
}

// A cell's caption is only its value; its name says which byte and base it shows. The two
// result labels are named by what they hold.
void Form1::nameForAssistiveTechnologies() {
    if (named_) {
        return;
    }
    named_ = true;
    for (std::size_t row = 0; row < 4; ++row) {
        label1(row).setAccessibleName(QStringLiteral("byte %1, decimal").arg(row));
        label1(4 + row).setAccessibleName(QStringLiteral("byte %1, hexadecimal").arg(row));
    }
    label7().setAccessibleName(QStringLiteral("Reassembled, hexadecimal"));
    lblResult().setAccessibleName(QStringLiteral("Result"));
}

// The toolkit's default font is too wide for captions laid out for a smaller one; the same
// family at a size where each fixed-size caption fits keeps them whole without moving a
// control.
void Form1::fitFont() {
    std::vector<CaptionBox> boxes;
    for (QWidget* widget : controls_) {
        if (auto* button = qobject_cast<CommandButton*>(widget)) {
            boxes.push_back({button->captionRect(), button->text(), CommandButton::captionFlags});
        } else if (auto* label = qobject_cast<Label*>(widget); label && !label->autoSize()) {
            boxes.push_back({label->contentsRect(), label->caption(), 0});
        } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            boxes.push_back(
                {textRoom(*box), box->text().isEmpty() ? QStringLiteral("0") : box->text(), 0});
        }
    }
    // What the commands will write into the fixed-size places must fit as well.
    for (const QChar digit : QStringLiteral("0123456789ABCDEF")) {
        boxes.push_back({label7().contentsRect(), QStringLiteral("0x") + QString(8, digit), 0});
    }
    boxes.push_back({textRoom(text2()), QStringLiteral("-2147483648"), 0});
    setFont(fittingFont(font(), boxes));
}
