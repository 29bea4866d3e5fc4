#pragma once
// A group box drawn the classic way: an etched frame whose top line runs
// through the middle of the caption, the caption at 8 pixels from the left on
// the box's own background. Children keep coordinates relative to the box.
#include <QGroupBox>

class EtchedGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit EtchedGroupBox(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
