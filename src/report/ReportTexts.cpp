#include "ReportTexts.h"

#include <optional>

namespace filbrac::report {

namespace {

ReportTexts french()
{
    ReportTexts t;
    t.progressTitle = QStringLiteral("Impression du rapport...");
    t.preparing = QStringLiteral("Pr\u00e9paration du rapport...");
    t.page = QStringLiteral("Page");
    t.cancel = QStringLiteral("Annuler");
    t.previewTitle = QStringLiteral("Aper\u00e7u avant impression");
    t.firstPage = QStringLiteral("Premi\u00e8re page");
    t.priorPage = QStringLiteral("Page pr\u00e9c\u00e9dente");
    t.nextPage = QStringLiteral("Page suivante");
    t.lastPage = QStringLiteral("Derni\u00e8re page");
    t.pageNumber = QStringLiteral("Num\u00e9ro de page");
    t.pageCountFormat = QStringLiteral("de %1");
    t.zoom = QStringLiteral("Zoom");
    t.zoomIn = QStringLiteral("Zoom avant");
    t.zoomOut = QStringLiteral("Zoom arri\u00e8re");
    t.pageWidth = QStringLiteral("Largeur de page");
    t.wholePage = QStringLiteral("Page enti\u00e8re");
    t.severalPages = QStringLiteral("Plusieurs pages");
    t.find = QStringLiteral("Rechercher");
    t.findNext = QStringLiteral("Suivant");
    t.notFound = QStringLiteral("Texte introuvable");
    t.save = QStringLiteral("Enregistrer");
    t.saveTitle = QStringLiteral("Enregistrer le rapport");
    t.pageFileFilter = QStringLiteral("Pages de rapport (*.rpf)");
    t.print = QStringLiteral("Imprimer");
    t.noPrinter = QStringLiteral("Aucune imprimante n'est install\u00e9e. Vous pouvez imprimer dans un fichier PDF.");
    t.printFailed = QStringLiteral("Impossible d'imprimer sur l'imprimante choisie");
    t.close = QStringLiteral("Fermer");
    t.printSettings = QStringLiteral("Param\u00e8tres d'impression");
    t.outputFileChooser = QStringLiteral("Choisir le fichier de sortie");
    return t;
}

ReportTexts english()
{
    ReportTexts t;
    t.progressTitle = QStringLiteral("Printing report...");
    t.preparing = QStringLiteral("Preparing report...");
    t.page = QStringLiteral("Page");
    t.cancel = QStringLiteral("Cancel");
    t.previewTitle = QStringLiteral("Print preview");
    t.firstPage = QStringLiteral("First page");
    t.priorPage = QStringLiteral("Previous page");
    t.nextPage = QStringLiteral("Next page");
    t.lastPage = QStringLiteral("Last page");
    t.pageNumber = QStringLiteral("Page number");
    t.pageCountFormat = QStringLiteral("of %1");
    t.zoom = QStringLiteral("Zoom");
    t.zoomIn = QStringLiteral("Zoom in");
    t.zoomOut = QStringLiteral("Zoom out");
    t.pageWidth = QStringLiteral("Page width");
    t.wholePage = QStringLiteral("Whole page");
    t.severalPages = QStringLiteral("Several pages");
    t.find = QStringLiteral("Find");
    t.findNext = QStringLiteral("Next");
    t.notFound = QStringLiteral("Text not found");
    t.save = QStringLiteral("Save");
    t.saveTitle = QStringLiteral("Save report");
    t.pageFileFilter = QStringLiteral("Report pages (*.rpf)");
    t.print = QStringLiteral("Print");
    t.noPrinter = QStringLiteral("No printer is installed. You can print to a PDF file.");
    t.printFailed = QStringLiteral("Cannot print on the chosen printer");
    t.close = QStringLiteral("Close");
    t.printSettings = QStringLiteral("Print settings");
    t.outputFileChooser = QStringLiteral("Choose the output file");
    return t;
}

std::optional<ReportTexts>& chosen()
{
    static std::optional<ReportTexts> texts;
    return texts;
}

} // namespace

void setReportLanguage(const QLocale& locale)
{
    chosen() = locale.language() == QLocale::French ? french() : english();
}

const ReportTexts& reportTexts()
{
    if (!chosen())
        setReportLanguage(QLocale::system());
    return *chosen();
}

} // namespace filbrac::report
