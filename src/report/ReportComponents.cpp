/*
 * Turns the rows of a table into prepared pages and opens a preview window on them. Preview()
 * calls prepare(), which builds a fresh page set behind a progress window and has walk() fill it:
 * one band per row, with each text of the band placed at its position on the page. The set becomes
 * m_pages only when the walk ends without an error or a cancel. walk() serves the event loop after
 * each row, so the busy flag, the input guard and the modal hold must be in place before it
 * starts.
 */
#include "ReportComponents.h"

#include "ClientDataSet.h"
#include "DataSource.h"
#include "Errors.h"
#include "Field.h"

#include "InputGuard.h"
#include "ModalGate.h"
#include "PreviewWindow.h"
#include "ProgressWindow.h"
#include "ShownText.h"

#include <QCoreApplication>

#include <cxxabi.h>  // __cxa_demangle, for the error's kind
#include <cstdlib>
#include <typeinfo>

namespace filbrac::report {

namespace {

// The class name of an error without its namespaces ("DatabaseError").
QString errorKind(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates the name with malloc, hence the free() below. On failure it returns
    // null, the raw type name is used, and freeing null does nothing.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString kind = QString::fromUtf8(status == 0 && name ? name : type.name());
    std::free(name);
    // "filbrac::data::Error" has its last "::" at index 13, so the text from 15 on, "Error", is
    // kept.
    const qsizetype colons = kind.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? kind.mid(colons + 2) : kind;
}

// Sets a flag for the lifetime of a scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    // Runs on an exception too, so a failed preparation does not block the next one. It writes
    // false, not the earlier value, so scopes on one flag must not nest.
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

TRLDBText::TRLDBText(std::string name, TRLBand& band, int left, int top, int width, int height)
    : Left(left), Top(top), Width(width), Height(height), m_name(std::move(name))
{
    // The band keeps a bare pointer, so the text must stay alive and in place while the band is
    // walked. Construction order is the order in which the texts are added to a page.
    band.m_texts.push_back(this);
}

QString TRLDBText::text() const
{
    // A missing source, a missing table and an unknown field name all end in the same error.
    filbrac::data::TClientDataSet* table = DataSource ? DataSource->DataSet() : nullptr;
    filbrac::data::TField* field = table ? table->FindField(DataField) : nullptr;
    if (!field)
        throw filbrac::data::Error(m_name + ": Champ '" + DataField + "' introuvable");
    return filbrac::widgets::shownDisplayText(*field, field->value());
}

TRLBand::TRLBand(std::string name, int left, int top, int width, int height)
    : Left(left), Top(top), Width(width), Height(height), m_name(std::move(name))
{
}

TRLReport::TRLReport(std::string name, std::string ownerName)
    : m_name(std::move(name)), m_ownerName(std::move(ownerName))
{
}

TRLReport::~TRLReport()
{
    // The report owns its previews. A QPointer turns null when its window is destroyed elsewhere,
    // and deleting null does nothing.
    for (const QPointer<PreviewWindow>& preview : m_previews)
        delete preview.data();
}

QString TRLReport::jobTitle() const
{
    // One arg() call with three strings fills the markers in a single pass, so a "%2" inside the
    // path is not replaced in turn.
    return QStringLiteral("Rapport \"%1: %2.%3\"")
        .arg(QCoreApplication::applicationFilePath(), QString::fromStdString(m_ownerName), QString::fromStdString(m_name));
}

QSize TRLReport::designSize() const
{
    // Adding 0.5 before the cut to int rounds to the nearest pixel: at 96 per inch, 210 mm gives
    // 793.7, so 794, and 297 mm gives 1123.
    auto pixels = [](double mm) { return int(mm / 25.4 * designPixelsPerInch + 0.5); };
    const bool portrait = Orientation == QPageLayout::Portrait;
    const QSize upright(pixels(PaperMillimetres.width()), pixels(PaperMillimetres.height()));
    return portrait ? upright : upright.transposed();
}

std::vector<PreviewWindow*> TRLReport::openPreviews() const
{
    std::vector<PreviewWindow*> open;
    for (const QPointer<PreviewWindow>& preview : m_previews)
        if (preview)
            open.push_back(preview.data());
    return open;
}

bool TRLReport::Preview()
{
    if (m_preparing)
        return false;   // a request arriving while the pages are prepared is refused
    if (!prepare())
        return false;
    // Forgets the windows destroyed since the last call, so the list does not grow with each
    // preview.
    std::erase_if(m_previews, [](const QPointer<PreviewWindow>& p) { return p.isNull(); });
    m_previews.emplace_back(PreviewWindow::open(m_pages));
    return true;
}

bool TRLReport::prepare()
{
    FlagScope busy(m_preparing);
    // Dropped at the start, so that after a cancel or an error pages() is null and not the earlier
    // result.
    m_pages.reset();

    // Locals are destroyed in reverse order: the hold and the guard go before the window the guard
    // was given, and the busy flag is cleared last.
    ProgressWindow progress;
    progress.show();
    InputGuard guard(&progress);
    // The walk moves the table's cursor: no reload may move it too.
    const filbrac::widgets::ModalHold walking;

    auto pages = std::make_shared<PreparedPages>();
    pages->paperMillimetres = PaperMillimetres;
    pages->orientation = Orientation;
    pages->designSize = designSize();
    pages->font = Font;
    try {
        walk(*pages, progress);
    } catch (const filbrac::data::Abort&) {
        // Abort is passed on unchanged, without the report's error text around it.
        progress.finish();
        throw;
    } catch (const std::exception& e) {
        progress.finish();
        throw filbrac::data::Error(m_name + ": Erreur durant la pr\u00e9paration du rapport\n"
                             + errorKind(typeid(e)).toStdString() + '(' + e.what() + ')');
    }
    progress.finish();
    // walk() returns normally on a cancel, so the flag has to be read here, before the partial
    // pages could be published.
    if (progress.cancelled())
        return false;

    if (pages->pages.empty())
        pages->pages.emplace_back();   // an empty list still prints one blank page
    pages->jobTitle = jobTitle();
    m_pages = std::move(pages);
    return true;
}

void TRLReport::walk(PreparedPages& pages, ProgressWindow& progress)
{
    filbrac::data::TClientDataSet* table = DataSource ? DataSource->DataSet() : nullptr;
    if (!table || !table->Active() || !Band)
        return;   // a closed table has no rows
    table->First();
    progress.setSteps(table->RecordCount());

    // With an A4 height of 1123 and a margin of 38, bottom is 1085. A band at 38 with height 19
    // fits 55 times, down to 1083; the next would reach 1102 and opens a new page.
    const int bottom = pages.designSize.height() - MarginPixels;
    int lineTop = bottom;   // forces the first page open
    int line = 0;
    // Active() is asked again for each row because code run by processEvents() may have closed the
    // table.
    while (table->Active() && !table->Eof() && !progress.cancelled()) {
        if (pages.pages.empty() || lineTop + Band->Height > bottom) {
            pages.pages.emplace_back();
            lineTop = Band->Top;
        }
        auto& texts = pages.pages.back().texts;
        for (const TRLDBText* box : Band->texts()) {
            QString text = box->text();
            if (!text.isEmpty())   // a field without a value prints nothing
                texts.push_back({QPoint(Band->Left + box->Left, lineTop + box->Top), std::move(text)});
        }
        lineTop += Band->Height;

        // The cursor is already on the next row when OnLinePrinted runs; the number it gets is
        // that of the row just placed, counted from 0.
        table->Next();
        progress.step(pages.pageCount());
        if (OnLinePrinted)
            OnLinePrinted(line);
        ++line;
        // Lets the progress window repaint and a click on its cancel button arrive before the loop
        // tests cancelled() again.
        QCoreApplication::processEvents();
    }
}

} // namespace filbrac::report
