#pragma once
// TDBEdit: the data edit box. Shows one field of the bound table's current
// row (its display text, its edit text while focused), starts the table's
// editing on the first accepted key and writes its text into the field when
// it is left, without posting.
#include "DataLink.h"

#include <QLineEdit>
#include <QString>

namespace filbrac::data {
class TDataSource;
class TClientDataSet;
class TField;
}

namespace filbrac::widgets {

class TDBEdit : public QLineEdit, private filbrac::data::DataLink {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    // The link of the table (nullptr unbinds) and the name of the field shown.
    void setDataSource(filbrac::data::TDataSource* source);
    filbrac::data::TDataSource* dataSource() const { return m_source; }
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
    // DataLink
    void dataSetChanged() override;
    void dataSetScrolled(int distance) override;
    void recordChanged(filbrac::data::TField* field) override;
    void editingChanged() override;
    void activeChanged() override;
    void updateData() override;
    void focusControl(filbrac::data::TField* field, bool& handled) override;
    void dataSourceDestroyed() override;

    filbrac::data::TClientDataSet* dataSet() const;
    void loadText();
    // Puts the table into editing before a change; false when it refused.
    bool startEdit();
    void onTextEdited();
    // The focus moved from the box to another control of its window.
    void leaveBox();

    filbrac::data::TDataSource* m_source = nullptr;
    QMetaObject::Connection m_focusWatch;
    QString m_fieldName;
    bool m_modified = false;
    bool m_startingEdit = false;
    bool m_loading = false;
};

} // namespace filbrac::widgets
