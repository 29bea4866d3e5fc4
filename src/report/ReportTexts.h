#pragma once
// The texts of the report's own windows (progress, preview and their boxes):
// French under a French locale, English under any other. The language is
// chosen once, at start-up; until then the system's locale decides.
#include <QLocale>
#include <QString>

namespace filbrac::report {

struct ReportTexts {
    QString progressTitle;     // "Impression du rapport..."
    QString preparing;         // "Préparation du rapport..."
    QString page;              // "Page", followed by a blank and the number
    QString cancel;
    QString previewTitle;      // "Aperçu avant impression"
    QString firstPage, priorPage, nextPage, lastPage;
    QString pageNumber;        // the accessible name of the page number box
    QString pageCountFormat;   // "de %1" beside the page number box
    QString zoom, zoomIn, zoomOut, pageWidth, wholePage, severalPages;
    QString find, findNext, notFound;
    QString save, saveTitle, pageFileFilter;
    QString print, noPrinter, printFailed;
    QString printSettings, outputFileChooser;   // accessible names in the print dialog
    QString close;
};

// Chooses the texts for `locale`; French for French, English otherwise.
void setReportLanguage(const QLocale& locale);
const ReportTexts& reportTexts();

} // namespace filbrac::report
