// Renders the program icon's PNG sizes for the desktop's icon theme, from the
// same pictures the program draws its icon with: the simplified trolley at
// 16 pixels, the full picture above.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Loads both pictures first, then turns each size argument into one square PNG, in the order
// given. The first failure ends the run, so PNGs written before it stay on disk. Exit code 2 means
// bad arguments, 1 a picture that cannot be read or written.
int main(int argc, char* argv[])
{
    if (argc < 5) {
        std::fputs("usage: filbrac-render-icons SMALL_SVG LARGE_SVG OUT_PNG_PATTERN SIZE...\n"
                   "       (the pattern's %1 is replaced by the size)\n",
                   stderr);
        return 2;
    }
    QSvgRenderer small(QString::fromLocal8Bit(argv[1]));
    QSvgRenderer large(QString::fromLocal8Bit(argv[2]));
    if (!small.isValid() || !large.isValid()) {
        std::fputs("filbrac-render-icons: cannot read the pictures\n", stderr);
        return 1;
    }
    const QString pattern = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int side = QString::fromLocal8Bit(argv[i]).toInt();
        // toInt gives 0 for text that is not a number, so "abc", "0" and "-5" all stop here.
        if (side <= 0) {
            std::fprintf(stderr, "filbrac-render-icons: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with uninitialised pixels, which would show wherever the picture
        // paints nothing.
        image.fill(Qt::transparent);
        {
            // The enclosing block destroys the painter, which ends painting before the image is
            // saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            (side <= 16 ? small : large).render(&painter, QRectF(0, 0, side, side));
        }
        // With the pattern "icon-%1.png", size 48 gives "icon-48.png".
        const QString out = pattern.arg(side);
        if (!image.save(out, "PNG")) {
            std::fprintf(stderr, "filbrac-render-icons: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
