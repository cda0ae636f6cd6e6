#pragma once

#include <QLabel>

// A label whose caption is plain text. An auto-size label takes the size its caption needs
// again after every new caption; any other label keeps the size it was given.
class Label : public QLabel {
    Q_OBJECT

public:
    Label(const QString& caption, bool autoSize, QWidget* parent);

    QString caption() const { return text(); }
    void setCaption(const QString& caption);
    bool autoSize() const noexcept { return autoSize_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    bool autoSize_;
};
