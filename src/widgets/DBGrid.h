#pragma once
// TDBGrid: the data grid. One row per display row of the bound table (a
// pending new row included), one column per configured field column. The
// table's current row is the grid's current row and each follows the other;
// with dgEditing the cells are edited through an in-place editor that writes
// into the table's pending row (posting happens only when the row is left).
#include "FieldLink.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFlags>
#include <QFont>
#include <QList>
#include <QString>
#include <QTableView>
#include <QTimer>

#include <optional>

class QLineEdit;

namespace filbrac::data {
class TDataSource;
class TClientDataSet;
class TField;
}

namespace filbrac::widgets {

class DataSetModel;
class GridEditor;

enum TGridOption {
    dgTitles = 0x001,        // a title row
    dgIndicator = 0x002,     // a marker column showing the current row
    dgColumnResize = 0x004,  // columns resized and moved by dragging their titles
    dgColLines = 0x008,      // lines between columns
    dgRowLines = 0x010,      // lines between rows
    dgTabs = 0x020,          // Tab / Shift+Tab move between cells, wrapping rows
    dgEditing = 0x040,       // cells editable, rows can be added
    dgConfirmDelete = 0x080, // Ctrl+Delete asks first
    dgCancelOnExit = 0x100,  // leaving the grid drops an untouched new row
    dgTitleClick = 0x200,    // titles look pushed when clicked
    dgTitleHotTrack = 0x400, // the title under the pointer is highlighted
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)

// One column of a grid. Unset looks fall back to the grid's (or the field's).
struct TColumn {
    QString fieldName;
    QString titleCaption;                          // empty: the field's name
    Qt::Alignment titleAlignment = Qt::AlignLeft;
    std::optional<QFont> titleFont;                // unset: the grid's font
    std::optional<QColor> titleColor;              // unset: the palette's
    int width = -1;                                // -1: not set (see defaultColumnWidth)
    std::optional<Qt::Alignment> alignment;        // unset: the field's
    std::optional<QFont> font;                     // unset: the grid's font
    std::optional<QColor> color;                   // unset: the palette's text colour
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    // Binds the grid to a link (nullptr unbinds); the grid shows its table.
    void setDataSource(filbrac::data::TDataSource* source);
    filbrac::data::TDataSource* dataSource() const { return m_link.source(); }
    filbrac::data::TClientDataSet* dataSet() const;

    void setOptions(TGridOptions options);
    TGridOptions options() const { return m_options; }

    // Columns in display order; an empty list shows every field of the table.
    void setColumns(const QList<TColumn>& columns);
    const QList<TColumn>& columns() const { return m_columns; }
    // The width a column gets when its width is not set: ten digit-0 widths of
    // the grid's font plus 4, or its title's width plus 4 when wider (with titles).
    int defaultColumnWidth(int column) const;

    // A single frame around the grid (true) or none.
    void setBorder(bool visible);

    // The current column (logical index into columns()).
    int selectedIndex() const { return m_col; }
    void setSelectedIndex(int column);
    // The field of the current column, or nullptr.
    filbrac::data::TField* selectedField() const;
    // Makes the column showing `field` current; false when no column shows it.
    bool setSelectedField(filbrac::data::TField* field);

    // Takes the focus, makes the column of `field` current and opens its editor
    // on the field's current edit text. False when the grid cannot (field not
    // shown, calculated, grid hidden, disabled or not editable).
    bool editField(filbrac::data::TField* field);

    // The in-place editor: whether it is open, and its text.
    bool editorMode() const;
    QString editorText() const;
    QLineEdit* inplaceEditor() const;

    DataSetModel* dataModel() const { return m_model; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class GridEditor;

    // Construction of the parts kept in the other files.
    void createEditor();
    void setUpLink();

    // The link's reactions (DBGridLink.cpp).
    void tableChanged();
    void tableScrolled();
    void rowChanged(filbrac::data::TField* field);
    void editingChanged();
    void activeChanged();
    void sourceDestroyed();
    // The focus left the grid for another control of its window.
    void leaveGrid();

    // Key handling shared by the grid and its editor; true when consumed.
    bool handleKey(QKeyEvent* e, bool fromEditor);
    // Moves the focus to the next (previous) control of the window outside the grid.
    void focusOutOfGrid(bool forward);

    void rebuildColumns();
    void applyOptions();
    void applyColumnWidths();
    // Makes the table's current row the grid's current cell. The view scrolls
    // to it at once, or with `coalesce` at most once per display frame while
    // the table's cursor moves faster than that.
    void syncCurrent(bool coalesce = false);
    void followCurrent();
    void updateRow(int row);
    void positionEditor();

    bool isEditable(int column) const;
    bool rowUntouched() const;
    // The field's edit text on the current row, or empty.
    QString editTextOf(const filbrac::data::TField* field) const;
    void openEditor(const QString& text, bool modified);
    void closeEditor();
    void writeEditor();
    void typeChar(const QString& text);

    void moveRows(int distance);
    void nextRow();
    void priorRow();
    void moveColumn(bool forward);
    void setColumnInRow(int column);
    void deleteRow();
    void cancelKey();
    void clickCell(const QModelIndex& index);
    int pageRows() const;

    DataSetModel* m_model = nullptr;
    GridEditor* m_editor = nullptr;
    TGridOptions m_options = TGridOptions(dgTitles) | dgIndicator | dgColumnResize | dgColLines
        | dgRowLines | dgTabs | dgEditing | dgConfirmDelete | dgCancelOnExit | dgTitleClick
        | dgTitleHotTrack;
    QList<TColumn> m_columns;
    bool m_border = true;
    int m_col = 0;
    bool m_editorOpen = false;
    bool m_editorModified = false;
    bool m_inLeave = false;
    int m_shownRow = -1;            // the row last made current in the view
    QTimer m_followTimer;           // a scroll to the current row still due
    QElapsedTimer m_lastFollow;
    FieldLink m_link{this};         // last: it leaves the table before the rest goes
};

} // namespace filbrac::widgets

Q_DECLARE_OPERATORS_FOR_FLAGS(filbrac::widgets::TGridOptions)
