/*
 * Holds one set of window texts, French or English, and hands out a reference to it. Each language
 * has a function that fills a whole ReportTexts, and setReportLanguage() stores the result of one
 * of them in a single static slot. reportTexts() reads that slot, and fills it from the system's
 * locale when nothing has been chosen yet. The same choice is passed on to the dialog translator,
 * so both change together.
 */
#include "ReportTexts.h"

#include "DialogTranslator.h"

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
    // The marker takes the number of pages: 12 gives "de 12".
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
    // The part in parentheses is the pattern Qt's file dialogs filter by. Only the words before it
    // may be translated.
    t.pageFileFilter = QStringLiteral("Pages de rapport (*.rpf)");
    t.replaceFile = QStringLiteral("Le fichier \u00ab %1 \u00bb existe d\u00e9j\u00e0. Voulez-vous le remplacer ?");
    t.print = QStringLiteral("Imprimer");
    t.noPrinter = QStringLiteral("Aucune imprimante n'est install\u00e9e. Vous pouvez imprimer dans un fichier PDF.");
    t.printFailed = QStringLiteral("Impossible d'imprimer sur l'imprimante choisie");
    // In this and the next three texts %1 is the printer and %2 the reason. Markers are filled by
    // number, so a translation may change their order but not their meaning.
    t.printerGone = QStringLiteral("Impossible d'imprimer : l'imprimante \u00ab %1 \u00bb n'existe plus (%2)");
    t.printerUnreachable = QStringLiteral("Impossible d'imprimer sur l'imprimante \u00ab %1 \u00bb (%2)");
    t.printerRejects = QStringLiteral("Impossible d'imprimer : l'imprimante \u00ab %1 \u00bb refuse les travaux (%2)");
    t.jobRefused = QStringLiteral("L'imprimante \u00ab %1 \u00bb n'a pas accept\u00e9 l'impression (%2)");
    t.noReasonGiven = QStringLiteral("sans raison donn\u00e9e");
    // Describes the syntax parsePageList() accepts, so the wording and the example must follow any
    // change to the parser.
    t.badPageList = QStringLiteral("La liste de pages \u00ab %1 \u00bb n'est pas valide. S\u00e9parez les pages et les "
                                   "intervalles par \u00ab ; \u00bb ou \u00ab , \u00bb et donnez un intervalle par "
                                   "deux num\u00e9ros s\u00e9par\u00e9s d'un tiret, par exemple 1;3;5-12");
    // The list "20-25" on a report of 8 pages gives "Aucune page de la liste « 20-25 » n'existe :
    // le rapport compte 8 page(s)".
    t.noPageInList = QStringLiteral("Aucune page de la liste \u00ab %1 \u00bb n'existe : le rapport compte %2 page(s)");
    // Set as a tool tip as it stands, with no arg() call, so it must not contain a marker.
    t.pageListHelp = QStringLiteral("Pages ou intervalles s\u00e9par\u00e9s par \u00ab ; \u00bb ou \u00ab , \u00bb, "
                                    "un intervalle \u00e9tant deux num\u00e9ros s\u00e9par\u00e9s d'un tiret : "
                                    "1;3;5-12 imprime les pages 1, 3 et 5 \u00e0 12.");
    t.close = QStringLiteral("Fermer");
    t.printSettings = QStringLiteral("Param\u00e8tres d'impression");
    t.outputFileChooser = QStringLiteral("Choisir le fichier de sortie");
    return t;
}

// Mirrors french() field by field. The markers must agree between the two, because callers fill
// them without knowing which language is in use.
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
    // The pattern is the same as in the French text, so the language does not change which files
    // are listed.
    t.pageFileFilter = QStringLiteral("Report pages (*.rpf)");
    t.replaceFile = QStringLiteral("The file \"%1\" already exists. Do you want to replace it?");
    t.print = QStringLiteral("Print");
    t.noPrinter = QStringLiteral("No printer is installed. You can print to a PDF file.");
    t.printFailed = QStringLiteral("Cannot print on the chosen printer");
    t.printerGone = QStringLiteral("Cannot print: the printer \"%1\" no longer exists (%2)");
    t.printerUnreachable = QStringLiteral("Cannot print on the printer \"%1\" (%2)");
    t.printerRejects = QStringLiteral("Cannot print: the printer \"%1\" refuses jobs (%2)");
    t.jobRefused = QStringLiteral("The printer \"%1\" did not accept the job (%2)");
    t.noReasonGiven = QStringLiteral("no reason given");
    // %1 is the list exactly as the user typed it, so the faulty entry can be recognised.
    t.badPageList = QStringLiteral("The page list \"%1\" is not valid. Separate pages and ranges with \";\" or \",\" "
                                   "and give a range as two numbers joined by a hyphen, such as 1;3;5-12");
    t.noPageInList = QStringLiteral("No page of the list \"%1\" exists: the report has %2 page(s)");
    t.pageListHelp = QStringLiteral("Pages or ranges separated by \";\" or \",\", a range being two numbers joined by "
                                    "a hyphen: 1;3;5-12 prints pages 1, 3 and 5 to 12.");
    t.close = QStringLiteral("Close");
    t.printSettings = QStringLiteral("Print settings");
    t.outputFileChooser = QStringLiteral("Choose the output file");
    return t;
}

// The optional tells "not chosen yet" from a chosen set. As a local static it is built on first
// use, whatever the order in which other statics are initialised.
std::optional<ReportTexts>& chosen()
{
    static std::optional<ReportTexts> texts;
    return texts;
}

} // namespace

void setReportLanguage(const QLocale& locale)
{
    // Only the language is compared, so fr_FR and fr_CA both give French, while de_DE gives
    // English.
    const bool inFrench = locale.language() == QLocale::French;
    // A later call assigns into the same object: references from reportTexts() stay valid and read
    // the new texts, but strings already copied into widgets keep the old language.
    chosen() = inFrench ? french() : english();
    // Called for English too, with false, so that a switch away from French also reaches the
    // dialogs.
    useFrenchDialogTexts(inFrench);
}

const ReportTexts& reportTexts()
{
    // setReportLanguage() always fills the slot, so the dereference below has a value. This branch
    // also sets the dialog texts, and runs at most once.
    if (!chosen())
        setReportLanguage(QLocale::system());
    return *chosen();
}

} // namespace filbrac::report
