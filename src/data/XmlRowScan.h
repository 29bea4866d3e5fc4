#pragma once
// Rows the way data files write them, read straight from the bytes: between
// `<ROWDATA>` and its end tag, only blanks and `<ROW name="value" .../>`
// elements. Any other form (comments, other elements, rows with content,
// blanks around '=', references or bytes a parser might judge otherwise)
// makes the scan give up, and the caller reads the packet through the
// parsed tree instead; what the scan accepts, the tree reads alike.
#include "ByteBlocks.h"
#include "XmlRowFiller.h"

#include <cstddef>
#include <string_view>

namespace filbrac::data {

constexpr std::size_t kScanReadAhead = blocks::kSize;

// About how many rows the span holds, from the length of its first row
// (a little more, as rows differ), to set slots aside without a count.
std::size_t estimatedRowCount(std::string_view rows);

// Scans [begin, end), where `end` points at the `</ROWDATA>` that follows
// and at least kScanReadAhead readable bytes, and hands each row's
// attributes to the filler. False when the span is not
// in the plain form (the filler may then hold part of the rows).
bool scanPlainRows(const char* begin, const char* end, bool utf8, XmlRowFiller& filler);

} // namespace filbrac::data
