#include "PrintDialogNames.h"

#include "ReportTexts.h"

#include <QAbstractButton>
#include <QPrintDialog>
#include <QTabWidget>

namespace filbrac::report {

void nameUnnamedControls(QPrintDialog& dialog)
{
    // The tabs of the options take the focus as one control, which Qt leaves unnamed.
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
        if (tabs->accessibleName().isEmpty())
            tabs->setAccessibleName(reportTexts().printSettings);
    // The output file's browse button shows "..." only.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->text() == QLatin1String("...") && button->accessibleName().isEmpty())
            button->setAccessibleName(reportTexts().outputFileChooser);
}

} // namespace filbrac::report
