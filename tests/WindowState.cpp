/*
 * Reads captions and texts from the live widgets of a Form1 into lists that can be compared whole.
 */
#include "WindowState.h"

#include "Form1.h"
#include "Label.h"

#include <QLineEdit>

namespace windowstate {

QStringList decimalCells(const Form1& window) {
    QStringList cells;
    for (std::size_t i = 0; i < 4; ++i) {
        cells << window.label1(i).caption();
    }
    return cells;
}

QStringList hexCells(const Form1& window) {
    QStringList cells;
    // Label1 is one array of eight: the hex cell of row n is element n + 4, so byte 0 has its pair
    // in 0 and 4.
    for (std::size_t i = 4; i < 8; ++i) {
        cells << window.label1(i).caption();
    }
    return cells;
}

QStringList splitOutputs(const Form1& window) {
    return decimalCells(window) + hexCells(window) +
           QStringList{window.text2().text(), window.label7().caption()};
}

} // namespace windowstate
