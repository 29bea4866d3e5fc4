#pragma once
// TDBLookupComboBox: a drop-down chooser over a list table, bound to no
// field of its own. Choosing an entry moves the list table to the first row
// whose key field equals the chosen key. Its text changes only by a choice
// made in it; the table's changes and moves at its start clear it.
#include "FieldLink.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace filbrac::data {
class TDataSource;
class TField;
}

namespace filbrac::widgets {

class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    ~TDBLookupComboBox() override;

    // The link of the table the list shows (nullptr unbinds).
    void setListSource(filbrac::data::TDataSource* source);
    filbrac::data::TDataSource* listSource() const { return m_link.source(); }
    // The field shown in the list and the text, and the field chosen by.
    void setListField(const QString& fieldName);
    void setKeyField(const QString& fieldName);
    // Rows the opened list shows at most (7 by default).
    void setDropDownRows(int rows);
    int dropDownRows() const { return maxVisibleItems(); }

    // The shown text: the list field of the last choice, or empty.
    QString text() const { return m_text; }
    // Whether a choice is held, and its key.
    bool hasChoice() const { return m_hasChoice; }
    QString keyValue() const { return m_key; }

    // The list as it would open now: the list field of every row, in table order.
    QStringList listItems() const;
    // Chooses `key` as a click in the list would; false when no row has it.
    bool chooseKey(const QString& key);

    // Milliseconds since any fixed origin, for the incremental search's reset
    // (tests inject their own clock); nullptr restores the steady clock.
    using Clock = std::function<std::int64_t()>;
    void setSearchClock(Clock clock);
    // The incremental search text gathered so far.
    QString searchText() const { return m_search; }

    static constexpr int searchResetMs = 2000;
    static constexpr int searchMaxLength = 32;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    filbrac::data::TField* keyFieldObject() const;
    filbrac::data::TField* listFieldObject() const;
    struct Entry {
        QString key;
        QString text;
    };
    // Every row of the table's view (a pending new row left out), in order.
    std::vector<Entry> entries() const;
    void refreshItems(const std::vector<Entry>& list);
    // Moves the table to the first row with `key`; false when none has it.
    bool locate(const QString& key);
    bool choose(const Entry& entry);
    void clearChoice();
    // Detects an open/close that arrived through any notification; true when
    // the notification was the reopening and has been handled.
    bool followActive();
    void tableReported();
    void typeSearch(const QString& ch);
    void step(int direction);

    QString m_listField;
    QString m_keyField;
    QString m_text;
    QString m_key;
    bool m_hasChoice = false;
    bool m_moving = false;      // our own move of the table is running
    bool m_wasActive = false;
    bool m_reopenedOnChoice = false; // the reopened table was moved back to the choice
    QString m_search;
    std::int64_t m_lastKeyMs = 0;
    bool m_searchStarted = false;
    bool m_listPrepared = false;  // the opened list's style and rows, set at its first opening
    Clock m_clock;
    FieldLink m_link{this};   // last: it leaves the table before the rest goes
};

} // namespace filbrac::widgets
