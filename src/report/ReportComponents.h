#pragma once
// A small report facility: a report with an A4 page definition, one detail
// band printed once per row of its table, and data-bound texts on the band.
// Preview() prepares the pages (with a progress window) and opens a preview
// window on them.
#include "PreparedPages.h"

#include <QFont>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace filbrac::data {
class TDataSource;
}

namespace filbrac::report {

class PreviewWindow;
class ProgressWindow;
class TRLBand;

// A text box on a band printing its field's display text in the current row,
// left-aligned; its width grows with the text.
class TRLDBText {
public:
    TRLDBText(std::string name, TRLBand& band, int left, int top, int width, int height);

    const std::string& Name() const { return m_name; }
    filbrac::data::TDataSource* DataSource = nullptr;
    std::string DataField;
    int Left, Top, Width, Height;   // design pixels from the band's top-left corner

    // The field's display text in the current row; a missing field raises an error.
    QString text() const;

private:
    std::string m_name;
};

// A detail band: printed once per row, never split across pages.
class TRLBand {
public:
    TRLBand(std::string name, int left, int top, int width, int height);

    const std::string& Name() const { return m_name; }
    int Left, Top, Width, Height;   // design pixels; Left and Top from the page's corner
    const std::vector<TRLDBText*>& texts() const { return m_texts; }

private:
    friend class TRLDBText;
    std::string m_name;
    std::vector<TRLDBText*> m_texts;
};

class TRLReport {
public:
    // `ownerName` is the name of the window holding the report; the job title names both.
    TRLReport(std::string name, std::string ownerName);
    ~TRLReport();
    TRLReport(const TRLReport&) = delete;
    TRLReport& operator=(const TRLReport&) = delete;

    const std::string& Name() const { return m_name; }
    filbrac::data::TDataSource* DataSource = nullptr;
    QFont Font = reportFont(13);
    QSizeF PaperMillimetres{210.0, 297.0};   // A4
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    int MarginPixels = 38;                   // 10 mm at 96 px per inch
    TRLBand* Band = nullptr;                 // the detail band

    // Prepares the pages and, when that completes, opens a new preview window
    // on them and returns true at once. Returns false, showing nothing, when
    // cancelled or when pages are already being prepared. An error during
    // preparation is raised as "<name>: Erreur durant la préparation du
    // rapport", a line break, the error's kind and its message in parentheses.
    bool Preview();

    // The pages of the last completed preparation (null when none).
    std::shared_ptr<const PreparedPages> pages() const { return m_pages; }
    // The print job's title: Rapport "<program path>: <owner>.<name>".
    QString jobTitle() const;
    bool preparing() const { return m_preparing; }
    // The preview windows still open, oldest first.
    std::vector<PreviewWindow*> openPreviews() const;

    // Called after each line, before the event loop is served (benchmarks and tests).
    std::function<void(int line)> OnLinePrinted;

private:
    bool prepare();
    void walk(PreparedPages& pages, ProgressWindow& progress);
    QSize designSize() const;

    std::string m_name;
    std::string m_ownerName;
    std::shared_ptr<const PreparedPages> m_pages;
    bool m_preparing = false;
    std::vector<QPointer<PreviewWindow>> m_previews;
};

} // namespace filbrac::report
