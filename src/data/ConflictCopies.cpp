/*
 * Recognises a conflict copy by the text between the data file's stem and the .xml ending,
 * compared case-sensitively.
 */
#include "ConflictCopies.h"

namespace filbrac::data {

bool isConflictCopy(std::string_view fileName, std::string_view dataFileName)
{
    constexpr std::string_view xml = ".xml";
    if (!dataFileName.ends_with(xml) || !fileName.ends_with(xml))
        return false;
    const std::string_view stem = dataFileName.substr(0, dataFileName.size() - xml.size());
    if (!fileName.starts_with(stem))
        return false;
    // "Courses (conflicted copy 1).xml" leaves " (conflicted copy 1)". The data file's own name
    // leaves nothing, which neither pattern accepts.
    const std::string_view middle = fileName.substr(stem.size(), fileName.size() - stem.size() - xml.size());
    if (middle.starts_with(".sync-conflict-"))
        return middle.size() > std::string_view(".sync-conflict-").size();
    return middle.starts_with(" (") && middle.ends_with(")") && middle.find("conflicted copy") != std::string_view::npos;
}

} // namespace filbrac::data
