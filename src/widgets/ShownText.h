#pragma once
// What a control lays out of a value. A data file may hold a text of any
// length (a field's size binds only what is typed), and laying out a text of
// megabytes at each repaint would freeze the window; no control shows more
// than a few thousand characters of one value, so that is all it is given.
// The value itself stays whole in the table and in the files.
#include "Field.h"

#include <QString>

#include <cstddef>

namespace filbrac::widgets {

// More characters than any grid cell, list entry, edit box or report line can show.
inline constexpr std::size_t kShownCharacters = 4096;

// The field's display text (or edit text) of the value, a text value cut to
// kShownCharacters characters first; numbers are short and go as they are.
QString shownDisplayText(const filbrac::data::TField& field, const filbrac::data::Value& value);
QString shownEditText(const filbrac::data::TField& field, const filbrac::data::Value& value);

} // namespace filbrac::widgets
