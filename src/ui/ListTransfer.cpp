/*
 * Carries the shopping list out as clipboard text or as codes in a modal window, and brings
 * clipboard text back in as articles. The grid's keys and the menu entries share the same methods,
 * run under guarded. The menu is built lazily, so code here that needs m_copy, m_phone or m_paste
 * calls menu() first. The store pointer can be replaced by a later binding and is read afresh by
 * each operation, while the grid pointer is fixed at construction.
 */
#include "ListTransfer.h"

#include "ListText.h"
#include "PastedText.h"
#include "Udm.h"

#include "DBGrid.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "Uprincipal.h"
#include "Utelephone.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace filbrac::ui {

using namespace filbrac::widgets;

namespace {

// The box names at most this many lines, each cut to a readable length.
constexpr int namedLinesMax = 20;
constexpr int namedLineLength = 60;

// Names up to namedLinesMax lines and counts the rest: 23 lines give 20 names and " et 3 autres",
// 21 give " et 1 autre". The caller passes at least one line, as an empty list would leave the
// sentence without names.
QString unmatchedText(const std::vector<std::string>& lines)
{
    QStringList named;
    for (const std::string& line : lines) {
        if (named.size() == namedLinesMax)
            break;
        // Converted before measuring, so the limit counts UTF-16 units, not UTF-8 bytes: 61 units
        // become the first 60 and an ellipsis.
        QString text = QString::fromStdString(line);
        if (text.size() > namedLineLength)
            text = text.left(namedLineLength) + u'\u2026';
        named << text;
    }
    QString text = QStringLiteral("Aucun article ne correspond \u00e0 ces lignes : ") + named.join(QStringLiteral(", "));
    const auto more = static_cast<qsizetype>(lines.size()) - named.size();
    if (more > 0)
        text += QStringLiteral(" et %1 autre%2").arg(more).arg(more > 1 ? QStringLiteral("s") : QString());
    return text;
}

bool isMenuKey(const QKeyEvent* key)
{
    // The keypad flag is masked out so that it cannot spoil the match. Ctrl+Shift+F10 still fails,
    // since the remaining modifiers must be Shift alone.
    return key->key() == Qt::Key_Menu
        || (key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier);
}

} // namespace

ListTransfer::ListTransfer(Tfrmprincipal& window, filbrac::data::Tdm& store)
    : QObject(&window), m_window(window), m_grid(window.DBGrid1), m_dm(&store)
{
    // Both are watched because a scroll area gets its mouse events on the viewport, while keys go
    // to the grid itself.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
}

QMenu* ListTransfer::menu()
{
    if (m_menu)
        return m_menu;
    m_menu = new QMenu(&m_window);
    m_menu->setAccessibleName(QStringLiteral("Menu de la liste de courses"));
    m_copy = m_menu->addAction(QStringLiteral("&Copier la liste"));
    m_phone = m_menu->addAction(QStringLiteral("Code &QR pour le t\u00e9l\u00e9phone\u2026"));
    m_paste = m_menu->addAction(QStringLiteral("C&oller des articles"));
    connect(m_copy, &QAction::triggered, this, [this] { guarded([this] { copyList(); }); });
    connect(m_phone, &QAction::triggered, this, [this] { guarded([this] { showPhoneCodes(); }); });
    connect(m_paste, &QAction::triggered, this, [this] { guarded([this] { pasteArticles(); }); });
    return m_menu;
}

QAction* ListTransfer::copyAction()
{
    menu();
    return m_copy;
}

QAction* ListTransfer::phoneAction()
{
    menu();
    return m_phone;
}

QAction* ListTransfer::pasteAction()
{
    menu();
    return m_paste;
}

void ListTransfer::copyList()
{
    m_dm->tcourses.UpdateRecord();
    const filbrac::data::ListText list = filbrac::data::shoppingListText(m_dm->tcourses);
    QApplication::clipboard()->setText(QString::fromStdString(list.text));
}

void ListTransfer::showPhoneCodes()
{
    m_dm->tcourses.UpdateRecord();
    const filbrac::data::ListText list = filbrac::data::shoppingListText(m_dm->tcourses);
    // The phone entry's enabled state is refreshed only when the menu pops up, so an empty list
    // can still arrive here; it opens no window.
    if (list.articles == 0)
        return;
    if (!m_phoneWindow)
        m_phoneWindow = new Tfrmtelephone(&m_window);
    m_phoneWindow->showList(list.text);
    m_phoneWindow->exec();
}

void ListTransfer::pasteArticles()
{
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    if (!clipboard || !clipboard->hasText())
        throw filbrac::data::PasteRefused(
            "Le presse-papiers ne contient pas de texte : aucun article n'a \u00e9t\u00e9 ajout\u00e9.");
    // The string_view only borrows these bytes, so they stay in a local for the whole read.
    const QByteArray text = clipboard->text().toUtf8();
    const filbrac::data::ProductCatalogue catalogue(m_dm->tproduits);
    const filbrac::data::PastedLines lines = filbrac::data::readPastedText(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())), catalogue);
    // The total is recomputed only when something was added, and before the box below, so that the
    // box opens over an up-to-date list.
    if (!lines.articles.empty()) {
        filbrac::data::appendPastedArticles(m_dm->tcourses, catalogue, lines.articles);
        m_window.Button7Click();
    }
    if (!lines.unmatched.empty())
        information(unmatchedText(lines.unmatched));
}

void ListTransfer::popUpMenu(const QPoint& globalPos)
{
    menu();
    guarded([this] {
        // Disabled first, so that the entry stays off if building the text throws.
        m_phone->setEnabled(false);
        m_phone->setEnabled(filbrac::data::shoppingListText(m_dm->tcourses).articles > 0);
    });
    m_menu->popup(globalPos);
}

QPoint ListTransfer::currentCellPos() const
{
    TDBGrid* grid = m_grid;
    const QRect cell = grid->visualRect(grid->currentIndex());
    // Without a current cell the rectangle is invalid, and the menu opens at the viewport's top
    // left corner.
    const QPoint inViewport = cell.isValid() ? cell.bottomLeft() : QPoint(0, 0);
    return grid->viewport()->mapToGlobal(inViewport);
}

bool ListTransfer::eventFilter(QObject* watched, QEvent* event)
{
    // Only these reach the grid while it lives as a grid; the rest (its
    // destruction's included) are left alone without touching it.
    const QEvent::Type type = event->type();
    if (type != QEvent::ContextMenu && type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    TDBGrid* grid = m_grid;
    switch (type) {
    case QEvent::ContextMenu: {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        popUpMenu(menuEvent->reason() == QContextMenuEvent::Mouse ? menuEvent->globalPos() : currentCellPos());
        return true;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        if (watched != grid || grid->editorMode())
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool copy = key->matches(QKeySequence::Copy);
        const bool paste = key->matches(QKeySequence::Paste);
        if (!copy && !paste && !isMenuKey(key))
            break;
        // Accepting the ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing
        // a shortcut. Only the KeyPress acts, so one press does not run the action twice.
        key->accept();
        if (event->type() == QEvent::KeyPress) {
            if (copy)
                guarded([this] { copyList(); });
            else if (paste)
                guarded([this] { pasteArticles(); });
            else
                popUpMenu(currentCellPos());
        }
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void installListTransfer(Tfrmprincipal& window, filbrac::data::Tdm& store)
{
    if (auto* existing = window.findChild<ListTransfer*>(QString(), Qt::FindDirectChildrenOnly))
        existing->setStore(store);
    else
        new ListTransfer(window, store);
}

} // namespace filbrac::ui
