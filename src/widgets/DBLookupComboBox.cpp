/*
 * Shows a list table as a drop-down and moves that table to the row chosen. Clicks, arrow keys,
 * incremental search and chooseKey all end in choose, which lets locate move the table and only
 * then stores the key and text. The items are read afresh from the table on each opening, and
 * paintEvent draws the stored text instead of the current item. Reports from the link go through
 * tableReported and followActive, which tell openings, the chooser's own moves and outside moves
 * apart by m_wasActive, m_reopenedOnChoice and m_moving.
 */
#include "DBLookupComboBox.h"

#include "ClientDataSet.h"
#include "Field.h"

#include "ErrorBox.h"
#include "ShownText.h"

#include <QItemDelegate>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>
#include <chrono>
#include <utility>

namespace filbrac::widgets {

namespace {

// A steady clock keeps changes of the system time from stretching or cutting the search pause.
std::int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Rows of the opened list with room above and below the text: a row only as
// tall as the font cuts the accents of capitals ("Épicerie") and the
// descenders of some fonts.
class ListRowDelegate : public QItemDelegate {
public:
    using QItemDelegate::QItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QItemDelegate::sizeHint(option, index);
        // A font 15 pixels high gives rows of at least 19; a taller base hint is kept.
        size.setHeight(std::max(size.height(), QFontMetrics(option.font).height() + 2 * rowPadding));
        return size;
    }

private:
    static constexpr int rowPadding = 2;
};

} // namespace

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    setDropDownRows(7);
    // activated is sent for the user's picks and not for setCurrentIndex, so preparing the list
    // does not move the table. The entry is copied out before the move starts.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const Entry entry{itemData(index).toString(), itemText(index)};
        guarded([&] { choose(entry); });
    });
    FieldLink::Hooks hooks;
    hooks.dataSetChanged = [this] { tableReported(); };
    hooks.dataSetScrolled = [this](int) { tableReported(); };
    hooks.recordChanged = [this](filbrac::data::TField*) { tableReported(); };
    hooks.activeChanged = [this] { followActive(); };
    hooks.sourceDestroyed = [this] { m_wasActive = false; };
    m_link.setHooks(std::move(hooks));
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

void TDBLookupComboBox::setListSource(filbrac::data::TDataSource* source)
{
    // When setSource returns false, the present choice is kept.
    if (!m_link.setSource(source))
        return;
    const auto* ds = m_link.dataSet();
    // Recorded now so that followActive does not take the new table's present state for an opening
    // or closing.
    m_wasActive = ds && ds->Active();
    clearChoice();
}

void TDBLookupComboBox::setListField(const QString& fieldName)
{
    m_listField = fieldName;
    update();
}

void TDBLookupComboBox::setKeyField(const QString& fieldName)
{
    m_keyField = fieldName;
}

void TDBLookupComboBox::setDropDownRows(int rows)
{
    setMaxVisibleItems(rows);
}

void TDBLookupComboBox::setSearchClock(Clock clock)
{
    m_clock = std::move(clock);
}

// Key and list field stand in for each other when one name is empty, so setting a single name is
// enough.
filbrac::data::TField* TDBLookupComboBox::keyFieldObject() const
{
    return m_link.findField(m_keyField.isEmpty() ? m_listField : m_keyField);
}

filbrac::data::TField* TDBLookupComboBox::listFieldObject() const
{
    return m_link.findField(m_listField.isEmpty() ? m_keyField : m_listField);
}

std::vector<TDBLookupComboBox::Entry> TDBLookupComboBox::entries() const
{
    std::vector<Entry> list;
    const auto* ds = m_link.dataSet();
    const auto* keyField = keyFieldObject();
    const auto* listField = listFieldObject();
    if (!ds || !ds->Active() || !keyField || !listField)
        return list;
    const int rows = ds->displayRowCount();
    list.reserve(std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        // Skipping the pending row makes entry positions differ from row numbers: with row 1 of
        // three pending, the second entry is row 2. This is why locate searches by key.
        if (ds->isPendingRow(row))
            continue;
        list.push_back({QString::fromStdString(keyField->displayText(ds->valueAt(row, *keyField))),
                        shownDisplayText(*listField, ds->valueAt(row, *listField))});
    }
    return list;
}

QStringList TDBLookupComboBox::listItems() const
{
    QStringList texts;
    for (const Entry& entry : entries())
        texts << entry.text;
    return texts;
}

void TDBLookupComboBox::refreshItems(const std::vector<Entry>& list)
{
    // clear and addItem change the current index, and those signals must not get out.
    QSignalBlocker quiet(this);
    clear();
    // The key travels as item data, from which the activated handler reads it back.
    for (const Entry& entry : list)
        addItem(entry.text, entry.key);
}

bool TDBLookupComboBox::locate(const QString& key)
{
    filbrac::data::TClientDataSet* ds = m_link.dataSet();
    const filbrac::data::TField* keyField = keyFieldObject();
    if (!ds || !ds->Active() || !keyField)
        return false;
    // The moves below are reported back through the link; while this flag is set, tableReported
    // does not clear the choice for them. The rollback resets it even when an exception passes.
    QScopedValueRollback moving(m_moving, true);
    // Runs before the rows are counted and searched, so both see the table as this call leaves it.
    ds->CheckBrowseMode();
    const std::string wanted = key.toStdString();
    const int rows = ds->displayRowCount();
    for (int row = 0; row < rows; ++row) {
        if (!ds->isPendingRow(row) && keyField->displayText(ds->valueAt(row, *keyField)) == wanted) {
            // The search stops here, so of several rows with equal keys the first is taken.
            ds->setRecNo(row);
            return true;
        }
    }
    return false;
}

bool TDBLookupComboBox::choose(const Entry& entry)
{
    // If the table cannot be moved, the previous choice and its text stay.
    if (!locate(entry.key))
        return false;
    m_key = entry.key;
    m_text = entry.text;
    m_hasChoice = true;
    update();
    return true;
}

bool TDBLookupComboBox::chooseKey(const QString& key)
{
    for (const Entry& entry : entries())
        if (entry.key == key)
            return choose(entry);
    return false;
}

void TDBLookupComboBox::clearChoice()
{
    m_text.clear();
    m_key.clear();
    m_hasChoice = false;
    update();
}

void TDBLookupComboBox::showPopup()
{
    const auto list = entries();
    refreshItems(list);
    // Stays at -1, with no row marked, when nothing is chosen or the chosen key has left the
    // table.
    int current = -1;
    if (m_hasChoice)
        for (std::size_t i = 0; i < list.size() && current < 0; ++i)
            if (list[i].key == m_key)
                current = int(i);
    {
        QSignalBlocker quiet(this);
        setCurrentIndex(current);
    }
    // The opened list's look is set at its first opening: the style sheet and
    // the list's widgets, which the delegate brings into being, cost each
    // window holding a chooser some milliseconds of its start-up.
    if (!m_listPrepared) {
        m_listPrepared = true;
        // Without this some styles open the list at full length, ignoring the row limit.
        setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        setItemDelegate(new ListRowDelegate(this));
    }
    QComboBox::showPopup();
}

void TDBLookupComboBox::step(int direction)
{
    const auto list = entries();
    if (list.empty())
        return;
    int position = -1;
    if (m_hasChoice)
        for (std::size_t i = 0; i < list.size() && position < 0; ++i)
            if (list[i].key == m_key)
                position = int(i);
    // With no known position either direction starts at the first entry. The ends do not wrap:
    // from position 4 of five entries, a step down gives 5 and is dropped.
    const int target = position < 0 ? 0 : position + direction;
    if (target < 0 || target >= int(list.size()))
        return;
    choose(list[std::size_t(target)]);
}

void TDBLookupComboBox::typeSearch(const QString& ch)
{
    const std::int64_t now = m_clock ? m_clock() : steadyMs();
    // "b" and then "e" within 2000 ms search for "be"; after 2001 ms "e" starts a new search. The
    // first key has no predecessor to measure from, hence m_searchStarted.
    if (m_searchStarted && now - m_lastKeyMs > searchResetMs)
        m_search.clear();
    // Updated even for a character that is dropped later, so the pause counts from the last key
    // pressed.
    m_lastKeyMs = now;
    m_searchStarted = true;
    const QString candidate = m_search + ch;
    if (candidate.size() > searchMaxLength)
        return;
    for (const Entry& entry : entries()) {
        if (entry.text.startsWith(candidate, Qt::CaseInsensitive)) {
            // Stored only on a match, so a mistyped letter does not spoil the text gathered so
            // far. The first match in table order is chosen.
            m_search = candidate;
            choose(entry);
            return;
        }
    }
    // A character that matches nothing is dropped.
}

void TDBLookupComboBox::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (mods & Qt::AltModifier)
            break;   // Alt+Down opens the list
        guarded([&] { step(e->key() == Qt::Key_Up ? -1 : 1); });
        return;
    case Qt::Key_F4:
        break;
    default: {
        const QString text = e->text();
        // Space is printable too, so it extends the search instead of reaching the base class.
        if (!mods && !text.isEmpty() && text.front().isPrint()) {
            guarded([&] { typeSearch(text); });
            return;
        }
        e->ignore();
        return;
    }
    }
    QComboBox::keyPressEvent(e);
}

void TDBLookupComboBox::wheelEvent(QWheelEvent* e)
{
    // The wheel leaves the choice alone, and the ignored event can scroll a surrounding area.
    e->ignore();
}

void TDBLookupComboBox::paintEvent(QPaintEvent*)
{
    // The shown text is the last choice, whatever the list currently holds.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // initStyleOption fills in the current item's text and icon, so both are replaced afterwards.
    option.currentText = m_text;
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// --- the link's reactions ---------------------------------------------------------

bool TDBLookupComboBox::followActive()
{
    const auto* ds = m_link.dataSet();
    const bool active = ds && ds->Active();
    // Returning false tells tableReported that the report is an ordinary change or move.
    if (active == m_wasActive)
        return false;
    m_wasActive = active;
    // Closing keeps the choice, so that a reopened table can be moved back to it by key.
    if (active && m_hasChoice && !m_moving) {
        bool found = false;
        guarded([&] { found = locate(m_key); });
        // Also reached when the move failed with an error, since found then remains false.
        if (!found)
            clearChoice();
        // The first category is where an opened table already stands: the
        // opening's own report that follows must not take it for a move there.
        m_reopenedOnChoice = found;
    }
    return true;
}

void TDBLookupComboBox::tableReported()
{
    if (followActive()) {
        m_reopenedOnChoice = false; // this very report was the opening
        return;
    }
    if (std::exchange(m_reopenedOnChoice, false) || m_moving)
        return;
    const auto* ds = m_link.dataSet();
    // A report with the table elsewhere than at its beginning leaves the text as it is.
    if (ds && ds->Active() && ds->Bof())
        clearChoice();
}

} // namespace filbrac::widgets
