#pragma once
// Rows the way data files write them, read straight from the bytes: between
// `<ROWDATA>` and its end tag, only blanks and `<ROW name="value" .../>`
// elements. Any other form (comments, other elements, rows with content,
// blanks around '=', references or bytes a parser might judge otherwise)
// makes the scan give up, and the caller reads the packet through the
// parsed tree instead; what the scan accepts, the tree reads alike.
#include "XmlRowFiller.h"

#include <cstddef>

namespace filbrac {

constexpr std::size_t kScanReadAhead = 16;

// How many `<ROW` the span holds: a bound for the slots to set aside.
std::size_t countRowTags(const char* begin, const char* end);

// Scans [begin, end), where `end` points at the `</ROWDATA>` that follows
// and at least kScanReadAhead readable bytes, and hands each row's
// attributes to the filler. False when the span is not
// in the plain form (the filler may then hold part of the rows).
bool scanPlainRows(const char* begin, const char* end, bool utf8, XmlRowFiller& filler);

} // namespace filbrac
