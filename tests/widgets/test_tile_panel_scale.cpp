// The tile panel's edges beside a child that fills it, at the fractional
// scale the test runs with (QT_SCALE_FACTOR): a line the child's background
// covers leaves the grid it frames without a border on that side.
#include "TilePanel.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

using namespace filbrac::widgets;

namespace {

struct Framed {
    TilePanel* panel;
    QTableView* grid;
};

// True when a pixel of `colour` lies on the device-pixel segment from `from`
// (included) `steps` pixels along `step`.
bool crosses(const QImage& image, QPoint from, QPoint step, int steps, QRgb colour)
{
    for (QPoint p = from; steps-- > 0; p += step)
        if (image.rect().contains(p) && image.pixel(p) == colour)
            return true;
    return false;
}

TEST(TilePanelScale, EveryEdgeShowsBesideAGridWhateverItsPixelPhase)
{
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    ASSERT_TRUE(scale > 1 && scale != std::floor(scale)) << "run with a fractional QT_SCALE_FACTOR";
    QWidget window;
    window.resize(470, 370);
    // Positions and sizes step by one pixel across the panels, so that every
    // phase of their edges against the device pixels comes up.
    std::vector<Framed> framed;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            auto* panel = new TilePanel(&window);
            panel->setGeometry(10 + i * 113, 10 + j * 89, 90 + j, 70 + i);
            auto* grid = new QTableView;
            grid->setFrameShape(QFrame::NoFrame);
            panel->place(grid, QRect(0, 0, panel->width() - 2 * TilePanel::frameSize,
                                     panel->height() - 2 * TilePanel::frameSize));
            framed.push_back({panel, grid});
        }
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QImage image = window.grab().toImage();
    ASSERT_EQ(image.width(), std::lround(window.width() * scale));
    const QRgb dark = window.palette().color(QPalette::Dark).rgb();
    auto device = [scale](double logical) { return int(std::floor(logical * scale)); };
    for (const Framed& f : framed) {
        const QRect panel = f.panel->geometry();
        SCOPED_TRACE(QStringLiteral("panel at %1,%2 %3x%4").arg(panel.x()).arg(panel.y()).arg(panel.width()).arg(panel.height()).toStdString());
        const QRect grid = f.grid->geometry().translated(panel.topLeft());
        const int midX = device(grid.center().x());
        const int midY = device(grid.center().y());
        // From the grid's middle out across each edge to a pixel past the
        // panel, a dark line: the inner one on the right and bottom (the
        // outer one is light, as the grid), the outer one on the left and top.
        const int toRight = device(panel.x() + panel.width()) + 1 - midX;
        const int toBottom = device(panel.y() + panel.height()) + 1 - midY;
        EXPECT_TRUE(crosses(image, {midX, midY}, {1, 0}, toRight, dark)) << "right edge";
        EXPECT_TRUE(crosses(image, {midX, midY}, {0, 1}, toBottom, dark)) << "bottom edge";
        EXPECT_TRUE(crosses(image, {midX, midY}, {-1, 0}, midX - device(panel.x()) + 2, dark)) << "left edge";
        EXPECT_TRUE(crosses(image, {midX, midY}, {0, -1}, midY - device(panel.y()) + 2, dark)) << "top edge";
    }
}

} // namespace
