#include "PreparedPages.h"

#include <QStringList>

namespace filbrac::report {

QFont reportFont(int pixelSize)
{
    QFont font;
    font.setFamilies(QStringList{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    // Design pixels are laid out exactly; hinting must not shift text widths between screen and paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace filbrac::report
