#pragma once

#include <QStringList>

class Form1;

// What the window shows, read the way the user reads it.
namespace windowstate {

QStringList decimalCells(const Form1& window);
QStringList hexCells(const Form1& window);
// The byte table, Text2 and Label7: everything a split command writes.
QStringList splitOutputs(const Form1& window);

} // namespace windowstate
