#pragma once
// TDBEdit: the data edit box. Shows one field of the bound table's current
// row (its display text, its edit text while focused), starts the table's
// editing on the first accepted key and writes its text into the field when
// it is left, without posting.
#include "FieldLink.h"

#include <QLineEdit>
#include <QString>

namespace filbrac::data {
class TDataSource;
class TField;
}

namespace filbrac::widgets {

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    // The link of the table (nullptr unbinds) and the name of the field shown.
    void setDataSource(filbrac::data::TDataSource* source);
    filbrac::data::TDataSource* dataSource() const { return m_link.source(); }
    void setDataField(const QString& fieldName);
    QString dataField() const { return m_fieldName; }
    // The bound field object, or nullptr (no table, no such field).
    filbrac::data::TField* field() const;

    // Whether the text was typed since it was last loaded or written.
    bool isTextModified() const { return m_modified; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    // The link's reactions.
    void tableChanged();
    void fieldChanged(filbrac::data::TField* changed);
    void editingChanged();
    void updateData();
    bool focusField(filbrac::data::TField* target);

    void loadText();
    // Puts the table into editing before a change; false when it refused.
    bool startEdit();
    void onTextEdited();
    // The focus moved from the box to another control of its window.
    void leaveBox();

    QString m_fieldName;
    bool m_modified = false;
    bool m_loading = false;
    FieldLink m_link{this};   // last: it leaves the table before the rest goes
};

} // namespace filbrac::widgets
