#pragma once
// A three-way merge of a table's rows, for a data folder that another
// computer writes too: the rows this copy added or deleted since it last read
// or wrote its file (base -> ours) are applied to the rows the file holds now
// (theirs). Rows are compared by all their stored values and counted, so two
// equal rows stay two. A changed row is its old version deleted and its new
// one added, so a row changed on both sides keeps both new versions. A row
// deleted on both sides goes once; a row added on both sides is kept twice:
// nothing a user typed is lost, and the user deletes what is not wanted.
#include "DataPacket.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace filbrac::data {

class RowStore;

// A table remembers its rows as last read or written by their fingerprints
// alone (64 bits a row, equal rows alike): a merge needs only how many of
// each row there were. They are kept on disk too (recovery copies, the
// journal of writes), so they depend on the values' bytes alone.
using RowFingerprints = std::vector<std::uint64_t>;
std::uint64_t rowFingerprint(const Row& row);
// Which of a store's columns holds each of a table's stored fields, in the
// table's field order: rows read through it line up field by field whatever
// order a file lists its fields in.
using ColumnMap = std::vector<std::size_t>;
// The store's visible slots, in slot order: what a file's rows read back as;
// every column in order, or the columns the map names.
RowFingerprints visibleRowFingerprints(const RowStore& store);
RowFingerprints visibleRowFingerprints(const RowStore& store, const ColumnMap& columns);
std::vector<Row> visibleRows(const RowStore& store);
std::vector<Row> visibleRows(const RowStore& store, const ColumnMap& columns);
std::vector<int> visibleSlots(const RowStore& store);

struct RowMergePlan {
    // Rows of theirs that this copy deleted, as indices into theirs, ascending.
    std::vector<std::size_t> dropped;
    // Rows of ours that this copy added, as indices into ours, in ours' order.
    std::vector<std::size_t> added;
    bool changesTheirs() const { return !dropped.empty() || !added.empty(); }
};

// What turns theirs into the merged rows.
RowMergePlan planRowMerge(const RowFingerprints& base, const std::vector<Row>& ours, const std::vector<Row>& theirs);

// What a copy of a file (a recovery copy, a sync tool's conflict copy) made
// from `base` brings into the rows held now: of each row, as many as the copy
// holds where it added some, as few where it deleted some, and the current
// count otherwise. Taking the same copy again changes nothing, whoever took it
// first. An empty base (not known) only adds the rows the current ones lack.
RowMergePlan planCopyMerge(const RowFingerprints& base, const std::vector<Row>& copy, const std::vector<Row>& current);

// The merged rows: theirs in their order without the dropped rows, then the
// rows this copy added, in its order (a table keeps new rows after the older
// ones too).
std::vector<Row> mergeRows(const std::vector<Row>& base, const std::vector<Row>& ours, const std::vector<Row>& theirs);

} // namespace filbrac::data
