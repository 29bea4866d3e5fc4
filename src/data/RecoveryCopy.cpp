/*
 * Stores a table's content as an XML packet followed by a trailer that tells its origin, and reads
 * it back. The file name and the trailer both depend on the canonical data folder: the name starts
 * with the path's hash, and the trailer holds the path itself, which read() compares before it
 * accepts anything. Writing goes from copyBytes() through withOrigin() to writeBytes(); read()
 * checks the trailer first and parses the packet last. recoveryBase() then picks the rows to merge
 * against, and a damaged copy can be renamed out of the way.
 */
#include "RecoveryCopy.h"

#include "ClientDataSet.h"
#include "ContentHash.h"
#include "Errors.h"
#include "FileBytes.h"
#include "PacketFormat.h"
#include "PacketIO.h"
#include "PosixFiles.h"
#include "SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace filbrac::data {

namespace {

// After the packet's root element, where XML allows a processing
// instruction and the packet readers skip it.
constexpr std::string_view kTrailerStart = "<?filbrac-recovery ";
constexpr std::string_view kTrailerEnd = "?>";

// Zero-padded to a fixed width, because hexValue() refuses text of another length; the buffer's
// 17th byte is the terminator.
std::string hex16(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Paths are bytes: percent-encoded they fit an attribute whatever they hold.
std::string percentEncoded(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // The unsigned byte keeps the digit indexes below in 0 to 15: 0xE9 gives 14 and 9, written
        // "%E9". Quotes, blanks, "?" and ">" are encoded too, so a path can end neither its
        // attribute nor the trailer.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '/' || c == '.'
            || c == '-' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Sixteen hex digits.
std::optional<std::uint64_t> hexValue(std::string_view text)
{
    if (text.size() != 16)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // Cannot overflow: sixteen digits of four bits fill the 64 bits exactly.
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape cut short by the end of the text, such as "%4", gets -1 for its missing digit
        // and fails the whole decoding.
        const int hi = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Never returns, and read() relies on that: it dereferences its optionals after these checks
// without testing them again.
[[noreturn]] void throwDamaged(const std::string& path, const std::string& reason)
{
    throw DatabaseError("La copie de r\u00e9cup\u00e9ration \"" + path + "\" est endommag\u00e9e : " + reason);
}

// The value of `name="..."` in the trailer, nothing when absent.
std::optional<std::string_view> attributeOf(std::string_view trailer, std::string_view name)
{
    // The leading blank keeps a name from matching the tail of a longer one. The first attribute
    // has its blank too, since kTrailerStart ends with one.
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = trailer.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t begin = at + key.size();
    const std::size_t end = trailer.find('"', begin);
    if (end == std::string_view::npos)
        return std::nullopt;
    return trailer.substr(begin, end - begin);
}

} // namespace

// Private: the copies hold the user's lists.
void makeStateFolder(const std::string& folder)
{
    // The message names the folder that failed, which may be one above the folder asked for.
    if (const std::optional<FolderFailure> failed = makePrivateFolders(folder))
        throw FileError("Impossible de cr\u00e9er le dossier \"" + failed->path + "\". " + systemErrorText(failed->error));
}

std::string recoveryFolder()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return expandedPath(std::string(state) + "/filbrac");
    const char* home = std::getenv("HOME");
    return expandedPath(std::string(home && home[0] ? home : "/") + "/.local/state/filbrac");
}

// The prefix is computed from m_dataFolder, so that member must stay declared before m_prefix.
// Hashing the canonical path lets two spellings of the same folder, one through a symbolic link
// for instance, reach the same copies.
RecoveryCopies::RecoveryCopies(std::string stateFolder, const std::string& dataFolder)
    : m_stateFolder(std::move(stateFolder)), m_dataFolder(canonicalFolder(dataFolder)),
      m_prefix(hex16(contentHash(m_dataFolder)))
{
}

std::string RecoveryCopies::pathFor(const std::string& dataFileName) const
{
    return m_stateFolder + "/" + m_prefix + "-" + dataFileName;
}

void RecoveryCopies::write(const TClientDataSet& table, const std::string& dataFileName, std::int64_t now) const
{
    writeBytes(dataFileName, copyBytes(table, now));
}

std::string RecoveryCopies::copyBytes(const TClientDataSet& table, std::int64_t now) const
{
    return withOrigin(writeXmlPacket(table.packetView()), table, now);
}

std::string RecoveryCopies::copyBytes(const DataPacket& content, const TClientDataSet& table, std::int64_t now) const
{
    return withOrigin(writeXmlPacket(content), table, now);
}

std::string RecoveryCopies::withOrigin(std::string bytes, const TClientDataSet& table, std::int64_t now) const
{
    // A table with no file fingerprint gets an empty based-on and no base-rows. With a
    // fingerprint, base-rows is written even for a file without rows, so that read() can tell an
    // empty base from an unrecorded one.
    const std::optional<std::uint64_t> basedOn = table.fileHash();
    bytes.append(kTrailerStart)
        .append("folder=\"" + percentEncoded(m_dataFolder) + "\" saved=\"" + std::to_string(now) + "\" based-on=\""
                + (basedOn ? hex16(*basedOn) : std::string()) + "\"");
    if (basedOn) {
        bytes.append(" base-rows=\"");
        for (std::size_t i = 0; i < table.fileRows().size(); ++i)
            bytes.append(i ? " " : "").append(hex16(table.fileRows()[i]));
        bytes.append("\"");
    }
    bytes.append(kTrailerEnd).append("\n");
    return bytes;
}

void RecoveryCopies::writeBytes(const std::string& dataFileName, std::string_view bytes) const
{
    makeStateFolder(m_stateFolder);
    ReplacementFile file(pathFor(dataFileName));
    file.write(bytes);
    file.commit();
}

std::optional<RecoveryCopy> RecoveryCopies::read(const std::string& dataFileName) const
{
    const std::string path = pathFor(dataFileName);
    // lstat looks at the name itself, so a dangling link is not taken for a missing copy. Other
    // errors go on to the read below.
    struct stat st{};
    // No state folder (or a file in its place) holds no copy either.
    if (::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return std::nullopt;
    std::string bytes = readFileBytes(path);
    // The last trailer start is taken, and the first one must be the same: a second origin makes
    // the copy ambiguous.
    const std::size_t at = bytes.rfind(kTrailerStart);
    const std::size_t end = at == std::string::npos ? at : bytes.find(kTrailerEnd, at);
    if (end == std::string::npos)
        throwDamaged(path, "son origine n'y figure pas");
    if (bytes.find(kTrailerStart) != at)
        throwDamaged(path, "elle indique deux origines");
    const std::string_view trailer = std::string_view(bytes).substr(at, end - at);
    const auto folder = attributeOf(trailer, "folder");
    const auto saved = attributeOf(trailer, "saved");
    const auto basedOn = attributeOf(trailer, "based-on");
    const std::optional<std::string> decodedFolder = folder ? percentDecoded(*folder) : std::nullopt;
    // based-on has to be present even when it is empty.
    if (!decodedFolder || !saved || !basedOn)
        throwDamaged(path, "son origine est illisible");

    RecoveryCopy copy;
    copy.dataFolder = *decodedFolder;
    // The copy's name is this folder's, its origin another's (or a relative
    // path, which names none): its rows may be another list's, so they are
    // not taken, and the copy is named rather than dropped.
    if (copy.dataFolder != m_dataFolder)
        throwDamaged(path, "son origine d\u00e9signe un autre dossier, \"" + copy.dataFolder + "\"");
    char* stop = nullptr;
    const std::string savedText(*saved);
    // strtoll reports an out-of-range number only through errno, so an older value must be cleared
    // first. Empty text also leaves stop at the terminator, hence its separate test.
    errno = 0;
    copy.savedAt = std::strtoll(savedText.c_str(), &stop, 10);
    if (savedText.empty() || *stop != '\0' || errno != 0)
        throwDamaged(path, "son origine est illisible");
    if (!basedOn->empty()) {
        copy.basedOn = hexValue(*basedOn);
        if (!copy.basedOn)
            throwDamaged(path, "son origine est illisible");
    }
    if (const auto baseRows = attributeOf(trailer, "base-rows")) {
        // Set before the loop so that base-rows="" yields a base with no rows rather than no base.
        copy.baseRows.emplace();
        for (std::size_t begin = 0; begin < baseRows->size();) {
            // The last fingerprint has no blank after it, so the search result is capped at the
            // size. For two fingerprints (33 characters), begin goes 0, 17, 34 and the loop ends.
            // A doubled blank gives an empty piece, which hexValue() refuses.
            const std::size_t blank = std::min(baseRows->find(' ', begin), baseRows->size());
            const std::optional<std::uint64_t> print = hexValue(baseRows->substr(begin, blank - begin));
            if (!print)
                throwDamaged(path, "son origine est illisible");
            copy.baseRows->push_back(*print);
            begin = blank + 1;
        }
    }
    try {
        // Only the bytes before the trailer are parsed; a parsing error is raised again with the
        // copy's path in its message.
        copy.packet = readPacket(std::string_view(bytes).substr(0, at));
    } catch (const Error& e) {
        throwDamaged(path, e.what());
    }
    return copy;
}

RowFingerprints recoveryBase(const RecoveryCopy& copy, const TClientDataSet& table)
{
    if (copy.baseRows)
        return *copy.baseRows;
    // The first test matters: two absent fingerprints compare equal, and would pass the table's
    // rows off as the copy's base.
    if (copy.basedOn && copy.basedOn == table.fileHash())
        return table.fileRows();
    return {};
}

bool RecoveryCopies::remove(const std::string& dataFileName) const
{
    // errno is looked at only when unlink has failed, so an older value cannot decide the result.
    return ::unlink(pathFor(dataFileName).c_str()) == 0 || errno == ENOENT;
}

std::string RecoveryCopies::setAside(const std::string& dataFileName, std::int64_t now) const
{
    return setFileAside(pathFor(dataFileName), now);
}

std::string setFileAside(const std::string& path, std::int64_t now)
{
    const std::string base = path + ".endommagee-" + std::to_string(now);
    // rename would silently replace an existing file, so a free name is sought first:
    // "….endommagee-100", then "….endommagee-100-2", "-3" and so on. lstat makes a dangling link
    // count as taken.
    std::string target = base;
    struct stat st{};
    for (int n = 2; ::lstat(target.c_str(), &st) == 0; ++n)
        target = base + "-" + std::to_string(n);
    if (::rename(path.c_str(), target.c_str()) != 0) {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        throw FileError("Impossible de renommer le fichier \"" + path + "\". " + systemErrorText(error));
    }
    return target;
}

} // namespace filbrac::data
