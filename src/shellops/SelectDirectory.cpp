/*
 * Runs a modal folder picker whose lists, name box and drive box follow one open folder. Opening a
 * folder, by double click, Enter or a drive choice, goes through openFolderAt, which makes it the
 * process's current folder, rebuilds the folder list and then has folderSelected fill the files
 * and the name box. Merely highlighting a folder runs folderSelected alone, so the current folder
 * stays put. The name box's text is the result: okClicked decides whether it is accepted, and
 * SelectDirectory reads it and creates the folder if asked. Since that text may be relative, its
 * meaning depends on the current folder set by the last opening.
 */
#include "SelectDirectory.h"

#include "ErrorBox.h"
#include "Errors.h"
#include "MessageBoxes.h"
#include "WindowLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>
#include <map>

namespace filbrac::shellops {

namespace {

constexpr int pathRole = Qt::UserRole;
constexpr int depthRole = Qt::UserRole + 1;
constexpr int indentStep = 10;

// Draws each folder shifted right by its depth, so the chain reads as a tree.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The shift is in pixels: an item at depth 3 starts 30 further right than the root, which
        // has depth 0.
        option->rect.adjust(index.data(depthRole).toInt() * indentStep, 0, 0, 0);
    }
};

// Enter opens the highlighted folder instead of reaching the default button.
class EnterOpensFolder : public QObject {
public:
    // The list is also this object's parent, so the filter is destroyed with it and m_list cannot
    // outlive its target.
    EnterOpensFolder(QListWidget* list, std::function<void(QListWidgetItem*)> open)
        : QObject(list), m_list(list), m_open(std::move(open))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (QListWidgetItem* item = m_list->currentItem())
            m_open(item);
        // Both Enter keys are consumed even when no item is current; passing them on would let the
        // dialog press its default button.
        return true;
    }

private:
    QListWidget* m_list;
    std::function<void(QListWidgetItem*)> m_open;
};

// The buddy link makes the caption's "&" letter move the focus to `buddy`, which works only when
// both are in the same window.
QLabel* captionFor(QWidget* parent, const QString& caption, QWidget* buddy, QPoint at)
{
    auto* label = new QLabel(caption, parent);
    label->move(at);
    label->adjustSize();
    label->setBuddy(buddy);
    buddy->setAccessibleName(filbrac::widgets::accessibleCaption(caption));
    return label;
}

QListWidgetItem* addFolder(QListWidget* list, const QString& name, const QString& path, int depth, const QIcon& icon)
{
    // Passing the list to the constructor appends the item and gives the list its ownership, so
    // call order is display order and clear() deletes the items.
    auto* item = new QListWidgetItem(icon, name, list);
    item->setData(pathRole, path);
    item->setData(depthRole, depth);
    item->setToolTip(QDir::toNativeSeparators(path));
    return item;
}

} // namespace

FolderChooser::FolderChooser(const QString& startFolder, SelectDirOpts options, int helpContext, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_options(options)
{
    setWindowTitle(QStringLiteral("S\u00e9lectionner un r\u00e9pertoire"));
    filbrac::widgets::applyWindowLook(this);
    setFixedSize(424, 255);

    nameBox = new QLineEdit(this);
    nameBox->setGeometry(8, 26, 300, 24);
    // Without sdAllowCreate nothing can be typed here, and the text changes only through
    // folderSelected.
    nameBox->setReadOnly(!(options & sdAllowCreate));
    captionFor(this, QStringLiteral("&Nom du r\u00e9pertoire :"), nameBox, {8, 6});

    folderList = new QListWidget(this);
    folderList->setGeometry(8, 78, 170, 118);
    // A view does not take ownership of its delegate; the parent given here is what frees it.
    folderList->setItemDelegate(new IndentDelegate(folderList));
    folderList->installEventFilter(
        new EnterOpensFolder(folderList, [this](QListWidgetItem* item) { folderActivated(item); }));
    captionFor(this, QStringLiteral("&R\u00e9pertoires :"), folderList, {8, 58});
    // Whatever moves the selection (a click, the arrow keys, Home, End, a typed
    // letter) shows the selected folder in the name box and its files below.
    connect(folderList, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { folderSelected(item); });
    // The list is rebuilt once the view is done with the click: not under its feet.
    connect(folderList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The path is copied out now because the rebuild deletes the item before the new list is
        // filled. With `this` as context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this, folder = item->data(pathRole).toString()] { openFolderAt(folder); });
    });

    fileList = new QListWidget(this);
    fileList->setGeometry(186, 78, 122, 118);
    fileList->setEnabled(false);   // shown for information only
    captionFor(this, QStringLiteral("&Fichiers : (*.*)"), fileList, {186, 58});

    driveList = new QComboBox(this);
    driveList->setGeometry(8, 224, 300, 24);
    captionFor(this, QStringLiteral("&Lecteurs :"), driveList, {8, 204});

    okButton = filbrac::widgets::makeButton(this, QStringLiteral("OK"), {320, 26, 96, 25});
    okButton->setDefault(true);
    cancelButton = filbrac::widgets::makeButton(this, QStringLiteral("Annuler"), {320, 58, 96, 25});
    helpButton = filbrac::widgets::makeButton(this, QStringLiteral("&Aide"), {320, 90, 96, 25});
    helpButton->setVisible(helpContext != 0);
    connect(okButton, &QPushButton::clicked, this, &FolderChooser::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &FolderChooser::helpClicked);

    setTabOrder(nameBox, folderList);
    setTabOrder(folderList, driveList);
    setTabOrder(driveList, okButton);
    setTabOrder(okButton, cancelButton);
    setTabOrder(cancelButton, helpButton);

    // The drives must be filled before the first openFolderAt, which looks up the folder's volume
    // among them.
    fillDrives();
    // `activated` comes only from a user's choice, so the setCurrentIndex in openFolderAt does not
    // come back here and jump to the volume's top folder.
    connect(driveList, &QComboBox::activated, this, &FolderChooser::driveChosen);

    const QFileInfo start(startFolder);
    openFolderAt(!startFolder.isEmpty() && start.isDir() ? start.absoluteFilePath() : QDir::currentPath());
    folderList->setFocus();
}

void FolderChooser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    filbrac::widgets::centreOnScreen(this);
}

void FolderChooser::fillDrives()
{
    // The root first, then every mounted volume once, by its mount point.
    std::map<QString, QString> volumes{{QStringLiteral("/"), QStringLiteral("/")}};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || volume.rootPath() == QStringLiteral("/"))
            continue;
        const QString name = volume.name();
        // emplace keeps the first entry for a mount point listed twice, and the map sorts them by
        // path. A volume named DATA at /media/usb reads "/media/usb [DATA]".
        volumes.emplace(volume.rootPath(), name.isEmpty() ? volume.rootPath() : volume.rootPath() + QStringLiteral(" [") + name + QStringLiteral("]"));
    }
    for (const auto& [root, text] : volumes)
        driveList->addItem(text, root);
}

void FolderChooser::openFolderAt(const QString& folder)
{
    const QFileInfo info(folder);
    // A path that is not a folder, such as one deleted since it was listed, leaves the lists and
    // the current folder as they were.
    if (!info.isDir())
        return;
    m_folder = QDir::cleanPath(info.absoluteFilePath());
    // The chooser works in the folder it shows, as the system's does, so a
    // relative name typed into the box is read from there.
    QDir::setCurrent(m_folder);

    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Rebuilt quietly; the open folder is shown once, below.
    const QSignalBlocker quiet(folderList);
    folderList->clear();
    addFolder(folderList, QStringLiteral("/"), QStringLiteral("/"), 0, openIcon);
    QString path;
    int depth = 0;
    // Each turn extends the path by one part: "/usr/share" adds "/usr" at depth 1 and "/usr/share"
    // at depth 2, and its subfolders then get depth 3. The root has no parts, so its own item
    // stays the last.
    for (const QString& part : m_folder.split(u'/', Qt::SkipEmptyParts)) {
        path += QLatin1Char('/');
        path += part;
        addFolder(folderList, part, path, ++depth, openIcon);
    }
    // Taken before the subfolders are added, while the last item is still the open folder.
    QListWidgetItem* current = folderList->item(folderList->count() - 1);
    const QDir dir(m_folder);
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        addFolder(folderList, sub.fileName(), sub.absoluteFilePath(), depth + 1, closedIcon);
    folderList->setCurrentItem(current);
    // Called directly because the blocker above keeps currentItemChanged from doing it.
    folderSelected(current);

    const int drive = driveList->findData(QStorageInfo(m_folder).rootPath());
    // When the folder's volume is not in the list, findData gives -1 and the previous choice stays
    // shown.
    if (drive >= 0)
        driveList->setCurrentIndex(drive);
}

void FolderChooser::folderSelected(QListWidgetItem* item)
{
    // currentItemChanged passes null when no item is current; the name box and files then keep
    // their content.
    if (!item)
        return;
    const QString folder = item->data(pathRole).toString();
    fileList->clear();
    for (const QString& file : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        fileList->addItem(file);
    nameBox->setText(QDir::toNativeSeparators(folder));
    nameBox->selectAll();
}

void FolderChooser::folderActivated(QListWidgetItem* item)
{
    if (item)
        openFolderAt(item->data(pathRole).toString());
}

void FolderChooser::driveChosen(int index)
{
    // The item's data is the bare mount point; its text may carry the volume's name as well.
    openFolderAt(driveList->itemData(index).toString());
}

void FolderChooser::okClicked()
{
    const QString name = nameBox->text();
    // An empty name counts as a missing folder. A missing folder is accepted without a question
    // unless sdPrompt is set, and answering no keeps the dialog open.
    const bool exists = !name.isEmpty() && QFileInfo(name).isDir();
    if (!exists && (m_options & sdPrompt)
        && !filbrac::widgets::confirm(QStringLiteral("Le r\u00e9pertoire sp\u00e9cifi\u00e9 n'existe pas. Voulez-vous le cr\u00e9er ?")))
        return;
    accept();
}

void FolderChooser::helpClicked()
{
    // No help is installed, so asking for any topic ends in the error box.
    filbrac::widgets::guarded([] { throw filbrac::data::Error("Aucune aide contextuelle n'est install\u00e9e"); });
}

bool SelectDirectory(QString& Directory, SelectDirOpts Options, int HelpCtx)
{
    QString chosen;
    {
        FolderChooser chooser(Directory, Options, HelpCtx, QApplication::activeWindow());
        if (chooser.exec() != QDialog::Accepted)
            return false;
        // The text is copied before the block ends and destroys the dialog. `Directory` is
        // assigned last, so neither a cancel nor the exception below changes it.
        chosen = chooser.nameBox->text();
    }
    if (Options & sdPerformCreate) {
        if (chosen.isEmpty())
            throw filbrac::data::Error("Impossible de cr\u00e9er le r\u00e9pertoire");
        QDir().mkpath(chosen);   // a failure shows up when the folder is used
    }
    Directory = chosen;
    return true;
}

} // namespace filbrac::shellops
