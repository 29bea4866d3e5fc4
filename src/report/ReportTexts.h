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
    QString replaceFile;     // %1: the file's path
    QString print, noPrinter, printFailed;
    // Each with the printer's name as %1 and CUPS's reason as %2.
    QString printerGone, printerUnreachable, printerRejects, jobRefused;
    QString noReasonGiven;
    QString badPageList;     // %1: the list as typed
    QString noPageInList;    // %1: the list, %2: the number of pages
    QString pageListHelp;    // the tool tip of the print dialog's page list
    QString printSettings, outputFileChooser;   // accessible names in the print dialog
    QString close;
};

// Chooses the texts for `locale`; French for French, English otherwise.
void setReportLanguage(const QLocale& locale);
const ReportTexts& reportTexts();

} // namespace filbrac::report
