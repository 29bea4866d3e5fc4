// A table's words for what a merge kept (MergeNotice.h): its rows named by
// their last text field (the product, or the category), values shown as
// the table's fields show them.
#include "ClientDataSet.h"

#include "ChangeHistory.h"
#include "MergeNotice.h"

namespace filbrac::data {

std::vector<std::string> TClientDataSet::mergeNotices(const std::vector<Row>& ours, const std::vector<Row>& theirs,
                                                      const RowMergePlan& plan) const
{
    // The rows come laid out as the merge reads them: the stored fields in
    // the table's order.
    const std::vector<FieldDef>& defs = history().fields();
    const ColumnMap columns = storedColumns();
    LineWords words;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (defs[columns[c]].family() == FieldFamily::Text)
            words.nameColumn = c;
    words.shown = [&](std::size_t column, const Value& value) {
        if (const TField* field = FindField(defs[columns[column]].name))
            return field->displayText(value);
        const auto* text = std::get_if<std::string>(&value);
        return text ? *text : std::string();
    };
    words.fieldName = [&](std::size_t column) { return defs[columns[column]].name; };
    // The versions its changes replaced are still in the table's slots.
    const auto known = [this, &columns] {
        const RowStore& store = history().store();
        std::vector<Row> replaced;
        for (std::size_t s = 0; s < store.size(); ++s) {
            if ((store.statuses()[s] & rsUnused) || isVisibleStatus(store.statuses()[s]))
                continue;
            const Row& row = store.row(s);
            Row& laidOut = replaced.emplace_back();
            for (std::size_t c : columns)
                laidOut.push_back(c < row.size() ? row[c] : Value{});
        }
        return replaced;
    };
    return filbrac::data::mergeNotices(m_fileRows, known, ours, theirs, plan, words);
}

} // namespace filbrac::data
