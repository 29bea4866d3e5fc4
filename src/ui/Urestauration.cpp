#include "Urestauration.h"

#include "Errors.h"
#include "Udm.h"

#include "ErrorBox.h"
#include "FolderCopy.h"
#include "MessageBoxes.h"
#include "WindowLayout.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

using namespace filbrac::widgets;
using namespace filbrac::shellops;

namespace filbrac::ui {

filbrac::widgets::CreatedOnFirstUse<Tfrmrestauration> frmrestauration;

Tfrmrestauration::Tfrmrestauration(QWidget* parent)
    : FolderCopyWindow(parent, {597, 130}, QStringLiteral("Restauration des donn\u00e9es "),
                       QStringLiteral("Chemin de la sauvegarde pour restauration : "))
{
    // Closed in any way, the window gives its notice and closes.
    setClosableFromOutside(true);
    Button1 = makeQuitButton();
    Button2 = makeButton(this, QStringLiteral("Restaurer les donn\u00e9es "), {8, 88, 217, 25});

    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, Button1);
    setTabOrder(Button1, Button2);
    Edit1->setFocus();

    connectGuarded(Button2, this, &Tfrmrestauration::Button2Click);
}

namespace {

bool holdsDataFile(const QDir& folder)
{
    for (const char* name : {"Categories.xml", "Produits.xml", "Courses.xml"})
        if (QFileInfo(folder, QString::fromLatin1(name)).isFile())
            return true;
    return false;
}

} // namespace

QString restoreSource(const QString& chosen)
{
    const QFileInfo info(chosen);
    // An empty or missing path goes to the copy, which refuses it in its own box.
    if (chosen.isEmpty() || !info.exists())
        return chosen;
    // The copy keeps the folder's own name: only a folder named Data replaces
    // the data files. A backup's destination holds one.
    if (info.isDir() && QDir(chosen).dirName() == QStringLiteral("Data") && holdsDataFile(QDir(chosen)))
        return chosen;
    const QDir inside(QDir(chosen).filePath(QStringLiteral("Data")));
    if (info.isDir() && inside.exists() && holdsDataFile(inside))
        return inside.path();
    throw filbrac::data::Error(
        (QStringLiteral("Aucune sauvegarde \u00e0 restaurer dans \u00ab ") + QDir::toNativeSeparators(chosen)
         + QStringLiteral(" \u00bb : choisissez le dossier Data d'une sauvegarde ou le dossier qui le contient. "
                          "Rien n'a \u00e9t\u00e9 copi\u00e9."))
            .toStdString());
}

void Tfrmrestauration::Button2Click()
{
    const QString source = restoreSource(Edit1->text());
    setTablesActive(false);
    const int copied = CopiaTodo(source, programFolder());
    if (copied == CopyRefused || copied == CopyCancelled) {
        // Nothing on disk changed: the tables get back what they held.
        setTablesActive(true);
        return;
    }
    // The tables now hold what the data files hold, so that the windows show
    // the restored rows and no later save writes the old ones over them.
    store().ReloadDataFiles(showError);
    emit tablesReloaded();
}

void Tfrmrestauration::FormClose()
{
    information(QStringLiteral("Relancez le logiciel pour que la restauration soit prise en compte."));
}

void Tfrmrestauration::closeEvent(QCloseEvent* event)
{
    if (isVisible())
        guarded([this] { FormClose(); });
    FixedDialog::closeEvent(event);
}

} // namespace filbrac::ui
