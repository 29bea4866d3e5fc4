/*
 * Builds the grid's columns from the column settings and the data set's fields, and turns option
 * flags into header behaviour. setColumns stores the settings, and rebuildColumns merges each one
 * with the field it names and hands the result to m_model. Section widths and the current cell are
 * settled only after that, because both depend on the model's new columns. A font change runs the
 * width step again.
 */
#include "DBGrid.h"

#include "ClientDataSet.h"
#include "Field.h"

#include "DataSetModel.h"

#include <QEvent>
#include <QHeaderView>

namespace filbrac::widgets {

namespace {

Qt::Alignment toQt(filbrac::data::Alignment a)
{
    switch (a) {
    case filbrac::data::Alignment::Right: return Qt::AlignRight;
    case filbrac::data::Alignment::Center: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}


} // namespace

void TDBGrid::setColumns(const QList<TColumn>& columns)
{
    // The editor goes first, since its cell is found by m_col, which may mean another column
    // afterwards. closeEditor drops text that was not yet written.
    closeEditor();
    m_columns = columns;
    rebuildColumns();
}

void TDBGrid::rebuildColumns()
{
    filbrac::data::TClientDataSet* ds = dataSet();
    std::vector<DataSetModel::Column> columns;
    auto columnFor = [](filbrac::data::TField* field, const TColumn& setting) {
        DataSetModel::Column c;
        c.field = field;
        // A setting whose field is not found still makes a column: it is titled by its caption or
        // else its fieldName, and is left-aligned unless the setting says otherwise.
        c.title = !setting.titleCaption.isEmpty() ? setting.titleCaption
                  : field                      ? QString::fromStdString(field->FieldName())
                                               : setting.fieldName;
        c.titleAlignment = setting.titleAlignment;
        c.titleFont = setting.titleFont;
        c.titleColor = setting.titleColor;
        c.alignment = setting.alignment ? *setting.alignment
                      : field        ? toQt(field->DefaultAlignment())
                                     : Qt::AlignLeft;
        c.font = setting.font;
        c.color = setting.color;
        return c;
    };
    if (ds) {
        if (m_columns.isEmpty()) {
            for (filbrac::data::TField* field : ds->Fields())
                columns.push_back(columnFor(field, TColumn{}));
        } else {
            for (const TColumn& setting : m_columns)
                columns.push_back(columnFor(ds->FindField(setting.fieldName.toStdString()), setting));
        }
    }
    m_model->setSource(ds, std::move(columns));
    // With m_col at 4 and only three columns left, the cursor returns to column 0.
    if (m_col >= m_model->columnCount())
        m_col = 0;
    applyColumnWidths();
    syncCurrent();
}

void TDBGrid::applyOptions()
{
    QHeaderView* titles = horizontalHeader();
    titles->setVisible(m_options & dgTitles);
    const bool resize = m_options & dgColumnResize;
    titles->setSectionResizeMode(resize ? QHeaderView::Interactive : QHeaderView::Fixed);
    titles->setSectionsMovable(resize);
    titles->setSectionsClickable(m_options & dgTitleClick);
    const bool hot = m_options & dgTitleHotTrack;
    titles->setMouseTracking(hot);
    titles->viewport()->setAttribute(Qt::WA_Hover, hot);
    verticalHeader()->setVisible(m_options & dgIndicator);
    m_model->setMarkerShown(m_options & dgIndicator);
    viewport()->update();
}

int TDBGrid::defaultColumnWidth(int column) const
{
    // Room for ten digits plus 4 pixels, widened for a longer title: with 7-pixel digits the width
    // is 74, and a 90-pixel title makes it 94.
    int width = 10 * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 4;
    const auto& columns = m_model->modelColumns();
    if ((m_options & dgTitles) && column >= 0 && column < int(columns.size())) {
        const auto& c = columns[std::size_t(column)];
        const QFontMetrics titleMetrics(c.titleFont ? *c.titleFont : font());
        width = std::max(width, titleMetrics.horizontalAdvance(c.title) + 4);
    }
    return width;
}

void TDBGrid::applyColumnWidths()
{
    const int count = m_model->columnCount();
    for (int i = 0; i < count; ++i) {
        // A negative width asks for the default, while 0 is applied as given. Columns beyond the
        // settings, as when there are none, get the default too.
        const int set = i < m_columns.size() ? m_columns[i].width : -1;
        horizontalHeader()->resizeSection(i, set >= 0 ? set : defaultColumnWidth(i));
    }
    positionEditor();
}

void TDBGrid::changeEvent(QEvent* e)
{
    if (e)
        QTableView::changeEvent(e);
    // A null event sets the row height and marker width alone, skipping the base handler and the
    // column widths.
    if (!e || e->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        verticalHeader()->setFixedWidth(fontMetrics().height());
        if (e)
            applyColumnWidths();
    }
}

} // namespace filbrac::widgets
