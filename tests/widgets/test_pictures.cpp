// The program's pictures are compiled in, are valid SVG of their design size,
// and render to something visible.
#include "Pictures.h"

#include <QImage>
#include <QSvgRenderer>
#include <gtest/gtest.h>

using namespace filbrac::ui;

namespace {

int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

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

        const QPixmap pixmap = renderPicture(c.resource, c.shownSize, 2.0);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), c.shownSize);
        EXPECT_EQ(pixmap.size(), c.shownSize * 2);
        EXPECT_GT(opaquePixels(pixmap.toImage()), pixmap.width() * pixmap.height() / 10);
    }
}

TEST(Pictures, TrolleyIsTransparentAroundItsCloud)
{
    const QImage image = renderPicture(trolleyPicture, {233, 192}, 1.0).toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(232, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(116, 96)), 255);
}

TEST(Pictures, MissingOrEmptyGivesNullPixmap)
{
    EXPECT_TRUE(renderPicture(QStringLiteral(":/filbrac/none.svg"), {16, 16}).isNull());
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
