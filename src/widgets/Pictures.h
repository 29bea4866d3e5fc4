#pragma once
// The program's own pictures, drawn as SVG and compiled in under ":/filbrac/".
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace filbrac::widgets {

// The shopping trolley full of groceries on its cloud (500 x 500, transparent around it).
inline const QString trolleyPicture = QStringLiteral(":/filbrac/trolley.svg");
// The same trolley redrawn on the pixel grid for 16 x 16 icons.
inline const QString trolleySmallPicture = QStringLiteral(":/filbrac/trolley16.svg");
// The main window's banner (318 x 91).
inline const QString bannerPicture = QStringLiteral(":/filbrac/banner.svg");
// Speech bubbles with a blue "i" and a blue "?" for the two small buttons (16 x 16).
inline const QString infoPicture = QStringLiteral(":/filbrac/info16.svg");
inline const QString helpPicture = QStringLiteral(":/filbrac/help16.svg");
// A yellow folder on a white ground, for the folder buttons (16 x 16).
inline const QString folderPicture = QStringLiteral(":/filbrac/folder16.svg");
// A pen writing on a sheet, and a red tick (16 x 16).
inline const QString penPicture = QStringLiteral(":/filbrac/pen16.svg");
inline const QString tickPicture = QStringLiteral(":/filbrac/tick16.svg");
// The about window's banner (211 x 41).
inline const QString freewareBanner = QStringLiteral(":/filbrac/freeware.svg");

// Renders an SVG resource stretched to size (proportions not kept), sharp on a
// screen with the given device pixel ratio (0: the application's). Results are
// cached. Returns a null pixmap when the resource is missing or not valid SVG.
// A picture drawn ahead at that size and ratio 1 (drawnPicturePath) is read
// instead of drawn.
QPixmap renderPicture(const QString& resource, QSize size, qreal devicePixelRatio = 0);

// Draws an SVG resource stretched over an image of `pixels` (premultiplied
// ARGB); a null image when the resource is missing or not valid SVG.
QImage drawPicture(const QString& resource, QSize pixels);

// Where a picture drawn ahead at `size` (ratio 1) is looked for: a resource
// ":/filbrac/drawn/<name>-<width>x<height>.rgba" holding its pixels, row by
// row, as premultiplied R, G, B, A bytes.
QString drawnPicturePath(const QString& resource, QSize size);
// Whether renderPicture(resource, size) at the application's ratio reads a
// picture drawn ahead.
bool isDrawnAhead(const QString& resource, QSize size);
// Reads such a file's pixels; a null image when it is missing or of another size.
QImage readDrawnPicture(const QString& path, QSize size);

// A picture as a button's icon at `size`, drawn the first time the icon is
// asked for a pixmap or painted; until then the icon is not null. Drawn, it
// behaves as an icon made from renderPicture(resource, size).
QIcon pictureIcon(const QString& resource, QSize size);

// The program icon: the trolley at 16 (pixel-grid drawing) to 256 pixels.
QIcon programIcon();

} // namespace filbrac::widgets
