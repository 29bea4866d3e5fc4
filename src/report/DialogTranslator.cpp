/*
 * Looks up French wording in a small fixed table and adds that lookup to, or takes it out of, the
 * application's translators. useFrenchDialogTexts() keeps at most one DialogTranslator alive,
 * reached through the pointer in installed(). Once it is installed, Qt calls translate() while
 * resolving a text, and a null answer passes the question on to the translators installed earlier.
 */
#include "DialogTranslator.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstring>

namespace filbrac::report {

namespace {

struct Entry {
    const char* context;
    const char* source;
    // A %1 has to survive in the French, since Qt puts the argument in after the lookup: "%1 File"
    // becomes "Fichier %1" here and "Fichier PDF" later.
    const char* french;
};

// Matched on context and text; Qt's disambiguations ("All other platforms")
// do not change the French.
constexpr Entry entries[] = {
    {"QAbstractFileIconProvider", "Folder", "Dossier"},
    {"QAbstractFileIconProvider", "File Folder", "Dossier"},
    {"QAbstractFileIconProvider", "Drive", "Lecteur"},
    {"QAbstractFileIconProvider", "File", "Fichier"},
    {"QAbstractFileIconProvider", "%1 File", "Fichier %1"},
    {"QAbstractFileIconProvider", "Shortcut", "Raccourci"},
    {"QAbstractFileIconProvider", "Unknown", "Inconnu"},
    {"QFileDialog", "Computer", "Ordinateur"},
    {"QFileSystemModel", "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with fewer characters or no "
                         "punctuation marks.",
     "<b>Le nom \u00ab %1 \u00bb ne peut pas \u00eatre utilis\u00e9.</b><p>Essayez un autre nom, plus court ou sans "
     "ponctuation."},
    {"QPrintSettingsOutput", "Pages", "Pages"},
    {"QPrintSettingsOutput", "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated "
                             "by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "Pages ou intervalles s\u00e9par\u00e9s par \u00ab ; \u00bb ou \u00ab , \u00bb, un intervalle \u00e9tant deux "
     "num\u00e9ros s\u00e9par\u00e9s d'un tiret : 3;5-7;9 imprime les pages 3, 5, 6, 7 et 9."},
    {"QPrintSettingsOutput", "Double Sided Printing", "Impression recto verso"},
    {"QPrintSettingsOutput", "Off", "Non"},
    {"QPrintSettingsOutput", "Long side binding", "Reliure sur le bord long"},
    {"QPrintSettingsOutput", "Short side binding", "Reliure sur le bord court"},
    {"QPrintPropertiesDialog", "Printer Properties", "Propri\u00e9t\u00e9s de l'imprimante"},
    {"QPrintPropertiesDialog", "Page", "Page"},
    {"QPrintPropertiesWidget", "Advanced", "Avanc\u00e9"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
     "Certaines options sont incompatibles entre elles. Corrigez-les."},
    {"QPrintDialog", "Invalid Pages Definition", "Liste de pages non valide"},
    {"QPrintDialog", "Print current page", "Imprimer la page courante"},
    {"QPPDOptionsModel", "Name", "Nom"},
    {"QPPDOptionsModel", "Value", "Valeur"},
    {"QPageSetupWidget", "Centimeters (cm)", "Centim\u00e8tres (cm)"},
    {"QPrintDevice", "Unknown", "Inconnu"},
};

// Owned by the application, so it goes with it.
QPointer<DialogTranslator>& installed()
{
    // Turns null by itself when the translator is deleted, by the application too, so the tests in
    // useFrenchDialogTexts() see the real state.
    static QPointer<DialogTranslator> translator;
    return translator;
}

} // namespace

QString DialogTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!context || !sourceText)
        return {};
    // Both strings must match byte for byte, markup and punctuation included; "Unknown" under a
    // context that is not listed finds nothing.
    for (const Entry& e : entries)
        if (std::strcmp(e.context, context) == 0 && std::strcmp(e.source, sourceText) == 0)
            return QString::fromUtf8(e.french);
    // The string is null, not merely empty: Qt takes a non-null answer as the translation and
    // stops asking.
    return {};
}

void useFrenchDialogTexts(bool french)
{
    // The request is not remembered, so it has to be made again once the application exists.
    if (!QCoreApplication::instance())
        return;
    if (french && !installed()) {
        installed() = new DialogTranslator(QCoreApplication::instance());
        // Qt asks the latest installed translator first, so this one wins over a catalogue
        // installed before it and loses to one installed after.
        QCoreApplication::installTranslator(installed());
    } else if (!french && installed()) {
        QCoreApplication::removeTranslator(installed());
        // Deleting clears the QPointer, so a later call with true builds a new translator.
        delete installed().data();
    }
}

} // namespace filbrac::report
