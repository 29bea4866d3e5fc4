#pragma once
// What the user is told after a merge with another computer's file (RowMerge.h)
// that kept one line in two versions, both changed from the same row, or kept
// a line changed on one side although the other side deleted it. The merge
// keeps everything; the user only learns where to look.
#include "DataPacket.h"
#include "RowMerge.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace filbrac::data {

// How a row's values are named in a sentence.
struct LineWords {
    // The column that names a line ("Pommes").
    std::size_t nameColumn = 0;
    // A value as the windows show it (UTF-8).
    std::function<std::string(std::size_t column, const Value& value)> shown;
    // A column's field name, put before its value when several values differ.
    std::function<std::string(std::size_t column)> fieldName;
};

// One French sentence per such line, for example "Pommes : 5 sur cet
// ordinateur, 7 sur l'autre ; les deux lignes sont gardées.". `base` holds
// the fingerprints of the rows both sides started from; their values are
// looked up in both sides and in the rows `known` gives (a table keeps the
// versions its changes replaced), asked for only when a row went on both. A changed row counts as coming from a row both sides no
// longer hold when it keeps that row's name, or differs from it in one value
// only. None when the merge met no such line.
std::vector<std::string> mergeNotices(const RowFingerprints& base, const std::function<std::vector<Row>()>& known,
                                      const std::vector<Row>& ours, const std::vector<Row>& theirs,
                                      const RowMergePlan& plan, const LineWords& words);

} // namespace filbrac::data
