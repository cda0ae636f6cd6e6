// The start-up baseline: a window of the toolkit's own classes with the same 26 controls at the
// same places and with the same texts as Form1, and no behaviour at all.
#include "Controls.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

constexpr int pixels(int twips) {
    return twips / controls::twipsPerPixel;
}

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.resize(pixels(controls::clientWidth), pixels(controls::clientHeight));
    for (const controls::Control& control : controls::form1) {
        QWidget* widget = nullptr;
        switch (control.kind) {
        case controls::Kind::button:
            widget = new QPushButton(qText(control.initialText), &window);
            break;
        case controls::Kind::textBox:
            widget = new QLineEdit(qText(control.initialText), &window);
            break;
        case controls::Kind::label:
        case controls::Kind::autoSizeLabel:
            widget = new QLabel(qText(control.initialText), &window);
            break;
        }
        widget->setGeometry(pixels(control.left), pixels(control.top), pixels(control.width),
                            pixels(control.height));
    }
    window.show();
    return QApplication::exec();
}
