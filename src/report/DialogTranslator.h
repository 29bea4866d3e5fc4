#pragma once
// French for the texts of Qt's print and file dialogs that Qt's own French
// catalogue leaves in English (the file list's "Folder", the print dialog's
// two-sided printing, its page list, the printer properties). It answers only
// for those texts, so Qt's catalogue keeps the rest.
#include <QTranslator>

namespace filbrac::report {

class DialogTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Installs the French texts above on the application when `french`, removes
// them otherwise. Does nothing before the application exists.
void useFrenchDialogTexts(bool french);

} // namespace filbrac::report
