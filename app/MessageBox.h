#pragma once

class QString;
class QWidget;

// A modal box over `parent` with the application title, the text as plain text, no icon and
// a single OK button. Returns when the user has closed it.
void showMessageBox(QWidget* parent, const QString& text);
