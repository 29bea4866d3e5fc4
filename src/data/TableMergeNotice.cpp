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
    const std::vector<FieldDef>& defs = history().fields();
    LineWords words;
    for (std::size_t c = 0; c < defs.size(); ++c)
        if (defs[c].family() == FieldFamily::Text)
            words.nameColumn = c;
    words.shown = [&](std::size_t column, const Value& value) {
        if (const TField* field = FindField(defs[column].name))
            return field->displayText(value);
        const auto* text = std::get_if<std::string>(&value);
        return text ? *text : std::string();
    };
    words.fieldName = [&](std::size_t column) { return defs[column].name; };
    // The versions its changes replaced are still in the table's slots.
    const auto known = [this] {
        const RowStore& store = history().store();
        std::vector<Row> replaced;
        for (std::size_t s = 0; s < store.size(); ++s)
            if (!(store.statuses()[s] & rsUnused) && !isVisibleStatus(store.statuses()[s]))
                replaced.push_back(store.row(s));
        return replaced;
    };
    return filbrac::data::mergeNotices(m_fileRows, known, ours, theirs, plan, words);
}

} // namespace filbrac::data
