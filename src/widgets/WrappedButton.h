#pragma once
// A push button whose text is word-wrapped and centred inside the button,
// for captions longer than the button is wide. text() keeps the whole caption.
#include <QPushButton>

namespace filbrac::widgets {

class WrappedButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrappedButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace filbrac::widgets
