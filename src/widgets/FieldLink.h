#pragma once
// FieldLink: the binding a data-aware widget holds as a member. It keeps the
// link to the table's source (and forgets it when the source goes), finds the
// table's fields by name, marks the widget's own start of editing so that the
// reports that start causes can be told from the table's other changes, and
// tells the widget when the focus leaves it for another control of its
// window. The widget sets only the hooks it reacts to; the others do nothing.
#include "DataLink.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace filbrac::data {
class TDataSource;
class TClientDataSet;
class TField;
}

namespace filbrac::widgets {

class FieldLink final : private filbrac::data::DataLink {
public:
    struct Hooks {
        std::function<void()> dataSetChanged;
        std::function<void(int)> dataSetScrolled;
        std::function<void(filbrac::data::TField*)> recordChanged;
        std::function<void()> editingChanged;
        std::function<void()> activeChanged;
        // Writes the text still being typed into its field; may throw its error.
        std::function<void()> updateData;
        // Adds the text still being typed, without writing it.
        std::function<void(std::vector<filbrac::data::TypedText>&)> typedText;
        // Takes the focus to show `field`; true when the widget did.
        std::function<bool(filbrac::data::TField*)> focusField;
        // The source is gone (already forgotten by the link).
        std::function<void()> sourceDestroyed;
        // The focus moved from the widget (or a control inside it) to another
        // control of the same window.
        std::function<void()> focusLeft;
    };

    // `owner` is the widget whose focus is watched; it outlives the link.
    explicit FieldLink(QWidget* owner);
    ~FieldLink() override;
    FieldLink(const FieldLink&) = delete;
    FieldLink& operator=(const FieldLink&) = delete;

    // Set once, from the widget's constructor.
    void setHooks(Hooks hooks);

    // Links to `source` (nullptr unlinks); false when already linked to it.
    bool setSource(filbrac::data::TDataSource* source);
    filbrac::data::TDataSource* source() const { return m_source; }
    // The source's table, or nullptr.
    filbrac::data::TClientDataSet* dataSet() const;
    // The table's field called `name`, or nullptr (no table, no such field).
    filbrac::data::TField* findField(const QString& name) const;

    // Whether the table is being edited (a changed or a new row pending).
    bool tableEditing() const;
    // Puts the table into editing unless it already is; false without a
    // table. The table's refusal is thrown. While it runs, startingEdit() is
    // true, so the reports of that very start can be told apart.
    bool startEdit();
    bool startingEdit() const { return m_startingEdit; }

private:
    void dataSetChanged() override;
    void dataSetScrolled(int distance) override;
    void recordChanged(filbrac::data::TField* field) override;
    void editingChanged() override;
    void activeChanged() override;
    void updateData() override;
    void typedText(std::vector<filbrac::data::TypedText>& out) override;
    void focusControl(filbrac::data::TField* field, bool& handled) override;
    void dataSourceDestroyed() override;

    void onFocusChanged(QWidget* old, QWidget* now);

    QWidget* m_owner;
    filbrac::data::TDataSource* m_source = nullptr;
    Hooks m_hooks;
    QMetaObject::Connection m_focusWatch;
    bool m_startingEdit = false;
};

} // namespace filbrac::widgets
