#pragma once
// A group box drawn the classic way: an etched frame whose top line runs
// through the middle of the caption, the caption at 8 pixels from the left on
// the box's own background. Children keep coordinates relative to the box.
// A screen reader finds the box by its accessible name and, inside it, only
// the controls it shows: a hidden control is not announced.
#include <QGroupBox>

namespace filbrac::widgets {

class EtchedGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit EtchedGroupBox(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace filbrac::widgets
