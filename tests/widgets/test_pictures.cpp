// The program's pictures are compiled in, are valid SVG of their design size,
// and render to something visible.
#include "PictureLabel.h"
#include "Pictures.h"

#include <QApplication>
#include <QImage>
#include <QPixmapCache>
#include <QStyle>
#include <QSvgRenderer>
#include <QTest>
#include <gtest/gtest.h>

using namespace filbrac::widgets;

namespace {

// Checks the drawing of the compiled-in pictures, first through renderPicture() itself, then
// through the label and the icon that put the drawing off until it is needed. For those two, a
// picture drawn at once serves as the reference, and the results must agree pixel for pixel. This
// helper brings both sides to one format first, because QImage's comparison also takes the format
// into account.
QImage rgba(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Counts every pixel that is not fully transparent, so the half-transparent ones of a smooth edge
// count too.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

// `designSize` is the size the SVG itself declares; `shownSize` is in logical pixels, before the
// device pixel ratio is applied.
struct PictureCase {
    QString resource;
    QSize designSize;
    QSize shownSize;
};

} // namespace

TEST(Pictures, EachResourceIsValidSvgOfItsSizeAndRendersVisiblePixels)
{
    const PictureCase cases[] = {
        {trolleyPicture, {500, 500}, {233, 192}},
        {trolleySmallPicture, {16, 16}, {16, 16}},
        {bannerPicture, {318, 91}, {233, 65}},
        {infoPicture, {16, 16}, {16, 16}},
        {helpPicture, {16, 16}, {16, 16}},
        {folderPicture, {16, 16}, {16, 16}},
        {penPicture, {16, 16}, {16, 16}},
        {tickPicture, {16, 16}, {16, 16}},
        {freewareBanner, {211, 41}, {211, 41}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource.toStdString());
        QSvgRenderer renderer(c.resource);
        ASSERT_TRUE(renderer.isValid());
        EXPECT_EQ(renderer.defaultSize(), c.designSize);

        // At ratio 2 the 233x192 trolley becomes 466x384 device pixels but still reports 233x192
        // as its logical size.
        const QPixmap pixmap = renderPicture(c.resource, c.shownSize, 2.0);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), c.shownSize);
        EXPECT_EQ(pixmap.size(), c.shownSize * 2);
        // More than a tenth of the surface must be drawn: a 16x16 picture has 32 * 32 = 1024
        // device pixels here, so at least 103 of them.
        EXPECT_GT(opaquePixels(pixmap.toImage()), pixmap.width() * pixmap.height() / 10);
    }
}

TEST(Pictures, TrolleyIsTransparentAroundItsCloud)
{
    // In an image 233 wide the last column is 232, so the first two points are the top corners;
    // (116, 96) is the middle.
    const QImage image = renderPicture(trolleyPicture, {233, 192}, 1.0).toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(232, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(116, 96)), 255);
}

TEST(Pictures, MissingOrEmptyGivesNullPixmap)
{
    EXPECT_TRUE(renderPicture(QStringLiteral(":/filbrac/none.svg"), {16, 16}).isNull());
    // The resource exists here; the zero width alone makes the result null.
    EXPECT_TRUE(renderPicture(trolleyPicture, {0, 16}).isNull());
}

TEST(Pictures, ProgramIconOffersSmallToLargeSizes)
{
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 32, 48, 256})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
}

// A picture label is laid out as its picture before it is drawn, and shows the
// same pixels as an eagerly drawn picture once shown, or when painted while
// hidden (a window grabbed into an image).
TEST(Pictures, PictureLabelDrawsItsPictureWhenShownOrPainted)
{
    const QSize size(110, 65);
    const QImage expected = rgba(renderPicture(trolleyPicture, size));

    QWidget window;
    auto* shown = new PictureLabel(trolleyPicture, size, &window);
    shown->setGeometry({QPoint(0, 0), size});
    // Before the show the label holds a fully transparent pixmap of the final size, so its size
    // hint is already right for a layout.
    EXPECT_FALSE(shown->isDrawn());
    EXPECT_EQ(shown->pixmap().deviceIndependentSize().toSize(), size);
    EXPECT_TRUE(shown->pixmap().hasAlphaChannel());
    EXPECT_EQ(shown->sizeHint(), size);
    EXPECT_EQ(opaquePixels(rgba(shown->pixmap())), 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(shown->isDrawn());
    EXPECT_EQ(rgba(shown->pixmap()), expected);

    QWidget hidden;
    auto* grabbed = new PictureLabel(trolleyPicture, size, &hidden);
    grabbed->setGeometry({QPoint(0, 0), size});
    hidden.resize(size);
    // grab() paints the widgets without showing the window, so the drawing has to be triggered by
    // the paint as well as by the show.
    const QImage grab = hidden.grab().toImage();
    EXPECT_TRUE(grabbed->isDrawn());
    EXPECT_GT(opaquePixels(grab.convertToFormat(QImage::Format_ARGB32)), 0);
    EXPECT_EQ(rgba(grabbed->pixmap()), expected);
}

// A button's picture icon draws nothing until asked, then gives in every mode
// the pixmaps an icon made from the drawn picture gives.
TEST(Pictures, PictureIconMatchesAnIconOfTheDrawnPicture)
{
    // Earlier tests draw the same picture; a pixmap left in the cache would look as if making the
    // icon had drawn it.
    QPixmapCache::clear();
    const QIcon deferred = pictureIcon(tickPicture, {16, 16});
    EXPECT_FALSE(deferred.isNull());
    QPixmap cached;
    // The key must be spelled as the picture code spells it, since find() also returns false for a
    // key that nothing uses.
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("filbrac:%1:16x16@%2").arg(tickPicture).arg(qApp->devicePixelRatio()),
                                    &cached));

    const QIcon eager(renderPicture(tickPicture, {16, 16}));
    // QIcon derives the look of the other modes from the normal pixmap, so the deferred icon has
    // to give the same derived pixels.
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        SCOPED_TRACE(int(mode));
        for (const qreal ratio : {1.0, 2.0})
            EXPECT_EQ(rgba(deferred.pixmap({16, 16}, ratio, mode)), rgba(eager.pixmap({16, 16}, ratio, mode)));
        // Asked for more than the 16x16 picture offers, both icons must settle on the same size.
        EXPECT_EQ(deferred.actualSize({32, 32}, mode), eager.actualSize({32, 32}, mode));
    }
    EXPECT_EQ(deferred.availableSizes(), eager.availableSizes());
}
