/*
 * Keeps the journal as text: a heading, then one line per write with file name, hash in hex, time
 * in decimal and base fingerprints in hex, parted by blanks, so a file name must hold none. Both
 * record and baseOf call load first, which fills m_entries from disk once; after that the answers
 * come from memory. record rewrites the whole file from m_entries, so without that load the
 * earlier history would be lost.
 */
#include "WriteJournal.h"

#include "FileBytes.h"
#include "RecoveryCopy.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

#include <sys/stat.h>

namespace filbrac::data {

namespace {

constexpr std::string_view kHeading = "filbrac-journal 1";

void appendHex(std::string& out, std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    out += text;
}

// The next blank-separated word of the line, consumed.
std::string_view nextWord(std::string_view& line)
{
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

template <class Number>
bool readNumber(std::string_view word, Number& value, int base)
{
    // The number has to take up the whole word: 12x stops short of the end and fails, as does a
    // value too large for the type.
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return ec == std::errc() && ptr == word.data() + word.size() && !word.empty();
}

} // namespace

WriteJournal::WriteJournal(std::string path) : m_path(std::move(path)) {}

void WriteJournal::load() const
{
    if (m_loaded)
        return;
    // Set before the file is read, so a missing or unreadable journal is not tried again and
    // counts as empty.
    m_loaded = true;
    struct stat st{};
    if (::stat(m_path.c_str(), &st) != 0)
        return;
    std::string bytes;
    try {
        bytes = readFileBytes(m_path);
    } catch (const std::exception&) {
        // An unreadable journal knows no write: every copy counts as another computer's.
        return;
    }
    std::string_view text(bytes);
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // The last line may lack its newline; min keeps the cut within the text.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (first) {
            first = false;
            if (line != kHeading)
                return;
            continue;
        }
        Entry entry;
        entry.fileName = std::string(nextWord(line));
        if (entry.fileName.empty() || !readNumber(nextWord(line), entry.written, 16)
            || !readNumber(nextWord(line), entry.at, 10))
            continue;
        // One bad fingerprint drops the whole entry, since a base with rows left out would pass
        // for other file content.
        bool whole = true;
        for (std::string_view word = nextWord(line); !word.empty(); word = nextWord(line))
            whole = whole && readNumber(word, entry.base.emplace_back(), 16);
        if (whole)
            m_entries.push_back(std::move(entry));
    }
}

void WriteJournal::record(const std::string& dataFileName, std::uint64_t writtenHash, const RowFingerprints& base,
                          std::int64_t now)
{
    load();
    m_entries.push_back(Entry{dataFileName, writtenHash, now, base});
    const auto count = std::count_if(m_entries.begin(), m_entries.end(),
                                     [&](const Entry& e) { return e.fileName == dataFileName; });
    // Entries stand oldest first, so the first match is the one to go: a ninth write of a file
    // drops its first, and other files' entries stay.
    if (static_cast<std::size_t>(count) > kept)
        m_entries.erase(std::find_if(m_entries.begin(), m_entries.end(),
                                     [&](const Entry& e) { return e.fileName == dataFileName; }));
    std::string text(kHeading);
    text += '\n';
    for (const Entry& e : m_entries) {
        text += e.fileName + ' ';
        appendHex(text, e.written);
        text += ' ' + std::to_string(e.at);
        for (std::uint64_t print : e.base) {
            text += ' ';
            appendHex(text, print);
        }
        text += '\n';
    }
    makeStateFolder(m_path.substr(0, m_path.find_last_of('/')));
    replaceFileBytes(m_path, text);
}

std::optional<RowFingerprints> WriteJournal::baseOf(const std::string& dataFileName, std::uint64_t writtenHash) const
{
    load();
    // Searched from the newest, so bytes written twice give the base of the later write.
    for (auto e = m_entries.rbegin(); e != m_entries.rend(); ++e)
        if (e->fileName == dataFileName && e->written == writtenHash)
            return e->base;
    return std::nullopt;
}

} // namespace filbrac::data
