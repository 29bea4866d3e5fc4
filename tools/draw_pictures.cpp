// Draws pictures ahead, when the program is built, into the files that
// renderPicture reads instead of drawing them (Pictures.h): the same drawing,
// kept as raw pixels so that what the window shows is exactly what it would
// have drawn itself.
#include "Pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fputs("usage: filbrac-draw-pictures OUT_DIR NAME.svg:WIDTHxHEIGHT...\n"
                   "       (NAME.svg is a picture compiled in under :/filbrac/)\n",
                   stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    static const QRegularExpression item(QStringLiteral("^([A-Za-z0-9_]+\\.svg):([0-9]+)x([0-9]+)$"));
    for (int i = 2; i < argc; ++i) {
        const QRegularExpressionMatch m = item.match(QString::fromLocal8Bit(argv[i]));
        if (!m.hasMatch()) {
            std::fprintf(stderr, "filbrac-draw-pictures: bad picture %s\n", argv[i]);
            return 2;
        }
        const QString resource = QStringLiteral(":/filbrac/") + m.captured(1);
        const QSize size(m.captured(2).toInt(), m.captured(3).toInt());
        const QImage image = filbrac::widgets::drawPicture(resource, size);
        if (image.isNull()) {
            std::fprintf(stderr, "filbrac-draw-pictures: cannot draw %s\n", argv[i]);
            return 1;
        }
        const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        QFile file(out.filePath(QFileInfo(filbrac::widgets::drawnPicturePath(resource, size)).fileName()));
        bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int y = 0; written && y < pixels.height(); ++y) {
            const auto row = reinterpret_cast<const char*>(pixels.constScanLine(y));
            written = file.write(row, qint64(pixels.width()) * 4) == qint64(pixels.width()) * 4;
        }
        if (!written || !file.flush()) {
            std::fprintf(stderr, "filbrac-draw-pictures: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
