/*
 * Turns prepared pages into tab-separated text and writes it to disk. pageFileBytes() builds the
 * whole content in memory, passing the title, font family and drawn texts through escaped() so
 * that none can break a field or a line; savePageFile() then writes those bytes in one go.
 */
#include "PageFile.h"

#include "Errors.h"

#include "PreparedPages.h"

#include <QSaveFile>

namespace filbrac::report {

namespace {

QByteArray escaped(const QString& text)
{
    QByteArray out;
    // Works on single UTF-8 bytes: those of a multi-byte character are all 0x80 or above, so none
    // is mistaken for a tab or a backslash.
    for (char c : text.toUtf8()) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

QByteArray number(qreal v)
{
    // Up to ten significant digits, no trailing zeros, and a decimal point whatever the locale:
    // 210.0 gives "210".
    return QByteArray::number(v, 'g', 10);
}

} // namespace

QByteArray pageFileBytes(const PreparedPages& pages)
{
    QByteArray out;
    out += "FILBRAC-RPF\t1\n";
    out += "title\t" + escaped(pages.jobTitle) + '\n';
    out += "paper\t" + number(pages.paperMillimetres.width()) + '\t' + number(pages.paperMillimetres.height()) + '\t'
        + (pages.orientation == QPageLayout::Portrait ? "portrait" : "landscape") + '\n';
    out += "design\t" + QByteArray::number(pages.designSize.width()) + '\t' + QByteArray::number(pages.designSize.height())
        + '\t' + number(designPixelsPerInch) + '\n';
    // Only the first family of the font's list is written, not its fallbacks.
    out += "font\t" + escaped(pages.font.families().value(0, pages.font.family())) + '\t'
        + QByteArray::number(pages.font.pixelSize()) + '\n';
    out += "pages\t" + QByteArray::number(pages.pageCount()) + '\n';
    for (int p = 0; p < pages.pageCount(); ++p) {
        out += "page\t" + QByteArray::number(p + 1) + '\n';
        for (const DrawnText& t : pages.pages[std::size_t(p)].texts)
            out += "text\t" + QByteArray::number(t.at.x()) + '\t' + QByteArray::number(t.at.y()) + '\t' + escaped(t.text) + '\n';
    }
    out += "end\n";
    return out;
}

void savePageFile(const PreparedPages& pages, const QString& path)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that commit() renames to the path, so a failure before
    // that leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(pageFileBytes(pages)) < 0 || !file.commit())
        throw filbrac::data::FileError("Impossible de cr\u00e9er le fichier " + path.toStdString() + ". " + file.errorString().toStdString());
}

} // namespace filbrac::report
