/*
 * Orders Windows-1252 texts through one ICU collator, opened on first use and shared by the sort
 * keys and the direct comparisons. Each text is widened to UTF-16 before ICU sees it. Choosing
 * another locale replaces the collator, so keys made before that must not be compared with keys
 * made after it.
 */
#include "Collation.h"

#include "AnsiText.h"

#include <unicode/ucol.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace filbrac::data {

namespace {

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

// "fr_FR.UTF-8@euro" -> "fr_FR"; "C" and "POSIX" -> "" (ICU's root order).
std::string icuLocaleFromPosix(std::string name)
{
    // Without either mark find_first_of gives npos, and substr then keeps the whole name.
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX")
        return {};
    return name;
}

std::string processCollationLocale()
{
    // A null second argument only asks for the current locale. "C" maps to an empty name here and
    // falls through to the environment.
    if (const char* current = std::setlocale(LC_COLLATE, nullptr)) {
        const std::string name = icuLocaleFromPosix(current);
        if (!name.empty())
            return name;
    }
    // The program may never have called setlocale(): read what it would have used.
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset. The first one with a value decides, even when it is
        // "C" and gives the root order.
        if (value && *value)
            return icuLocaleFromPosix(value);
    }
    return {};
}

CollatorPtr openCollator(const std::string& icuLocale)
{
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr collator(ucol_open(icuLocale.c_str(), &status));
    if (U_FAILURE(status)) {
        // ICU calls do nothing while status holds a failure, so it is reset before the root locale
        // is tried.
        status = U_ZERO_ERROR;
        collator.reset(ucol_open("", &status));
        if (U_FAILURE(status))
            throw std::runtime_error("no collator available");
    }
    // Case-sensitive, and punctuation takes part as characters (a string sort).
    ucol_setStrength(collator.get(), UCOL_TERTIARY);
    status = U_ZERO_ERROR;
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    return collator;
}

CollatorPtr& collatorSlot()
{
    static CollatorPtr collator;
    return collator;
}

std::string& localeSlot()
{
    static std::string name;
    return name;
}

const UCollator* collator()
{
    CollatorPtr& slot = collatorSlot();
    if (!slot) {
        localeSlot() = processCollationLocale();
        slot = openCollator(localeSlot());
    }
    return slot.get();
}

// Stored texts are short: convert on the stack when they fit.
class Utf16Text {
public:
    explicit Utf16Text(std::string_view ansi)
    {
        // Each Windows-1252 byte becomes one UTF-16 unit, so the byte count is also the unit
        // count: a text of up to 128 bytes fits in m_small.
        if (ansi.size() <= sizeof m_small / sizeof m_small[0]) {
            for (std::size_t i = 0; i < ansi.size(); ++i)
                m_small[i] = ansiCharToUtf16(static_cast<unsigned char>(ansi[i]));
            m_data = m_small;
        } else {
            m_large = ansiToUtf16(ansi);
            m_data = reinterpret_cast<const UChar*>(m_large.data());
        }
        m_length = static_cast<int32_t>(ansi.size());
    }
    const UChar* data() const { return m_data; }
    int32_t length() const { return m_length; }

private:
    UChar m_small[128];
    std::u16string m_large;
    // Points into this object's own buffer when the text is short, so a copied Utf16Text would
    // still point at its source.
    const UChar* m_data = nullptr;
    int32_t m_length = 0;
};

} // namespace

std::string collationKey(std::string_view ansi)
{
    const Utf16Text text(ansi);
    // A first guess that usually spares a second call: 10 characters get 46 bytes. When it is too
    // small, ICU still returns the size it needs, and the key is made again with exactly that
    // room.
    std::string key(static_cast<std::size_t>(text.length()) * 3 + 16, '\0');
    int32_t size = ucol_getSortKey(collator(), text.data(), text.length(),
                                   reinterpret_cast<uint8_t*>(key.data()),
                                   static_cast<int32_t>(key.size()));
    if (size > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(size));
        size = ucol_getSortKey(collator(), text.data(), text.length(),
                               reinterpret_cast<uint8_t*>(key.data()), size);
    }
    // The size counts the key's ending NUL, which std::string does not need.
    key.resize(size > 0 ? static_cast<std::size_t>(size - 1) : 0);
    return key;
}

int collateAnsi(std::string_view a, std::string_view b)
{
    const Utf16Text ua(a);
    const Utf16Text ub(b);
    return static_cast<int>(ucol_strcoll(collator(), ua.data(), ua.length(), ub.data(), ub.length()));
}

void setCollationLocale(const std::string& icuLocale)
{
    // openCollator runs before either slot changes, so if it throws, the old collator and its name
    // both stay.
    collatorSlot() = openCollator(icuLocale);
    localeSlot() = icuLocale;
}

std::string collationLocale()
{
    // Called for its effect: the first use of the collator is what fills localeSlot().
    collator();
    return localeSlot();
}

} // namespace filbrac::data
