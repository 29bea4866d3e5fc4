/*
 * Feeds a grid from a TClientDataSet, one model row per display row and one model column per
 * Column entry, keeping no cell text of its own. The views work from m_rows, which moves only in
 * setSource() and refreshRows(), while data() reads the table live at each call. After the table
 * gains or loses rows, refreshRows() must run before the views can follow. A cell that fails to
 * read is drawn blank and reported once; setSource(), refreshRows() and refreshRow() each allow
 * the next report.
 */
#include "DataSetModel.h"

#include "ClientDataSet.h"
#include "Field.h"
#include "ErrorBox.h"
#include "ShownText.h"


namespace filbrac::widgets {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setSource(filbrac::data::TClientDataSet* dataSet, std::vector<Column> columns)
{
    beginResetModel();
    m_faultReported = false;
    m_dataSet = dataSet;
    m_columns = std::move(columns);
    // Counted after m_dataSet is replaced, since liveRowCount() reads it; inside the reset, so no
    // view pairs the new columns with the old count.
    m_rows = liveRowCount();
    endResetModel();
}

int DataSetModel::columnOf(const filbrac::data::TField* field) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field == field)
            return int(i);
    return -1;
}

bool DataSetModel::active() const
{
    return m_dataSet && m_dataSet->Active();
}

int DataSetModel::liveRowCount() const
{
    return active() ? m_dataSet->displayRowCount() : 0;
}

int DataSetModel::currentRow() const
{
    if (!active())
        return -1;
    // The table may already hold rows the views have not been told of: a record number at or past
    // m_rows counts as no row until refreshRows() catches up.
    const int row = m_dataSet->RecNo();
    return row < m_rows ? row : -1;
}

void DataSetModel::reportFault(std::exception_ptr fault) const
{
    // A fault that stays would otherwise raise a box at every repaint.
    if (m_faultReported)
        return;
    m_faultReported = true;
    // Queued on the model itself, so the box is dropped if the model is destroyed first; the
    // const_cast is needed because data() is const.
    QMetaObject::invokeMethod(
        const_cast<DataSetModel*>(this), [fault] { showError(fault); }, Qt::QueuedConnection);
}

void DataSetModel::refreshRows()
{
    m_faultReported = false;
    const int rows = liveRowCount();
    // Row-count changes are told as rows added or removed at the end rather
    // than as a reset, so the views keep their column sizes and order.
    if (rows < m_rows) {
        // The range is inclusive: going from 5 rows to 3 removes rows 3 to 4. m_rows must change
        // between the begin and end calls.
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    } else if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    if (m_rows > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
    refreshMarker();
}

void DataSetModel::refreshRow(int row)
{
    m_faultReported = false;
    if (row >= 0 && row < m_rows && !m_columns.empty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DataSetModel::refreshMarker()
{
    if (m_markerShown && m_rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= int(m_columns.size()))
        return {};
    const Column& column = m_columns[std::size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole: {
        // m_rows can still exceed the live count when the table shrank or closed before
        // refreshRows(), so the row is checked against the table again before valueAt().
        if (!column.field || !active() || index.row() >= liveRowCount())
            return QString();
        // Reading a shown row raises no error of its own, so whatever escapes
        // (a calculation's error, memory) is a fault for the error box. It must
        // not unwind through Qt's painting, so the cell is drawn blank and the
        // box comes once the paint is over.
        try {
            return shownDisplayText(*column.field, m_dataSet->valueAt(index.row(), *column.field));
        } catch (...) {
            reportFault(std::current_exception());
            return QString();
        }
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    case Qt::FontRole:
        // An unset font or colour gives an empty variant, which leaves the view to use its own.
        if (column.font)
            return *column.font;
        return {};
    case Qt::ForegroundRole:
        if (column.color)
            return *column.color;
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // For a section of 0 or more, a match means currentRow() found the table open, so
        // m_dataSet can be used below without a check.
        if (role != Qt::DisplayRole || section != currentRow())
            return {};
        switch (m_dataSet->State()) {
        case filbrac::data::DataSetState::dsInsert: return QStringLiteral("*");
        case filbrac::data::DataSetState::dsEdit: return QStringLiteral("I");
        default: return QStringLiteral("\u25b6");
        }
    }
    if (section < 0 || section >= int(m_columns.size()))
        return {};
    const Column& column = m_columns[std::size_t(section)];
    switch (role) {
    case Qt::DisplayRole: return column.title;
    case Qt::TextAlignmentRole: return QVariant::fromValue(column.titleAlignment | Qt::AlignVCenter);
    case Qt::FontRole:
        if (column.titleFont)
            return *column.titleFont;
        return {};
    case Qt::ForegroundRole:
        if (column.titleColor)
            return *column.titleColor;
        return {};
    default: return {};
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace filbrac::widgets
