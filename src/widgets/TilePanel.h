#pragma once
// A panel with a tile frame: two pixels on each side, the outer line sunken
// and the inner line raised, around a client area that may be filled with a
// colour. Children are placed in client coordinates through place().
#include <QColor>
#include <QFrame>
#include <QRect>

#include <optional>

namespace filbrac::widgets {

class TilePanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int frameSize = 2;

    explicit TilePanel(QWidget* parent = nullptr);

    // Fills the client area with `color` (unset: the parent shows through).
    void setFillColor(std::optional<QColor> color);
    std::optional<QColor> fillColor() const { return m_fill; }

    // Gives `child` the geometry `client`, given relative to the client area.
    void place(QWidget* child, const QRect& client);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_fill;
};

} // namespace filbrac::widgets
