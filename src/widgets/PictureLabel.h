#pragma once
// A label showing one of the program's pictures stretched to a fixed size,
// drawn only when the label is first shown or painted: most windows are built
// at start-up and stay hidden, and drawing their pictures then would hold up
// the main window's first paint. A picture drawn ahead (Pictures.h) is read
// when the label is built.
#include <QLabel>
#include <QSize>
#include <QString>

namespace filbrac::widgets {

class PictureLabel : public QLabel {
    Q_OBJECT
public:
    // `picture` is a resource of Pictures.h, drawn at `size`.
    PictureLabel(const QString& picture, QSize size, QWidget* parent = nullptr);

    // Draws the picture now if it has not been drawn yet.
    void ensureDrawn();
    bool isDrawn() const { return m_drawn; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_picture;
    QSize m_size;
    bool m_drawn = false;
};

} // namespace filbrac::widgets
