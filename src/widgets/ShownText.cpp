#include "ShownText.h"

#include <string>
#include <variant>

namespace filbrac::widgets {

namespace {

// A text value is in the 8-bit code page, one byte per character, so the
// cut never splits a character.
const filbrac::data::Value& cut(const filbrac::data::Value& value, filbrac::data::Value& storage)
{
    const std::string* text = std::get_if<std::string>(&value);
    if (!text || text->size() <= kShownCharacters)
        return value;
    storage = text->substr(0, kShownCharacters);
    return storage;
}

} // namespace

QString shownDisplayText(const filbrac::data::TField& field, const filbrac::data::Value& value)
{
    filbrac::data::Value storage;
    return QString::fromStdString(field.displayText(cut(value, storage)));
}

QString shownEditText(const filbrac::data::TField& field, const filbrac::data::Value& value)
{
    filbrac::data::Value storage;
    return QString::fromStdString(field.editText(cut(value, storage)));
}

} // namespace filbrac::widgets
