#pragma once
// DataSetModel: a table model mirroring a table's display rows (its view plus
// a pending new row) for a grid. It reads only the cells a view asks for, so
// a large table costs nothing until its rows are shown.
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace filbrac::data {
class TClientDataSet;
class TField;
}

namespace filbrac::widgets {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A column as the model shows it, its looks resolved except the fallbacks.
    struct Column {
        filbrac::data::TField* field = nullptr;
        QString title;
        Qt::Alignment titleAlignment = Qt::AlignLeft;
        std::optional<QFont> titleFont;
        std::optional<QColor> titleColor;
        Qt::Alignment alignment = Qt::AlignLeft;
        std::optional<QFont> font;
        std::optional<QColor> color;
    };

    explicit DataSetModel(QObject* parent = nullptr);

    // Replaces table and columns (a full reset).
    void setSource(filbrac::data::TClientDataSet* dataSet, std::vector<Column> columns);
    filbrac::data::TClientDataSet* dataSet() const { return m_dataSet; }
    const std::vector<Column>& modelColumns() const { return m_columns; }
    // Logical column showing `field`, or -1.
    int columnOf(const filbrac::data::TField* field) const;

    // Re-reads the row count (rows inserted or removed at the end) and marks
    // every cell changed: the cheap refresh after any change of the view.
    void refreshRows();
    // One row's cells changed.
    void refreshRow(int row);
    // The row marker of the indicator column changed (told only while shown:
    // telling a header of many rows costs in proportion to them).
    void refreshMarker();
    void setMarkerShown(bool shown) { m_markerShown = shown; }

    // The table's current display row, or -1 (closed or empty).
    int currentRow() const;
    // Whether the table is open.
    bool active() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int liveRowCount() const;
    // Hands a fault met while reading a cell to the error box once the
    // current paint is over; one box per fault until the cells change.
    void reportFault(std::exception_ptr fault) const;

    filbrac::data::TClientDataSet* m_dataSet = nullptr;
    std::vector<Column> m_columns;
    int m_rows = 0;   // the count the views were last told
    bool m_markerShown = false;
    mutable bool m_faultReported = false;
};

} // namespace filbrac::widgets
