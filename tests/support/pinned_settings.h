#pragma once
// Pins the process-wide number settings and collation locale for the life of
// one object, and puts back what was there before, so that no test depends on
// the machine's locale or on the test that ran before it.
#include "Collation.h"
#include "FormatSettings.h"

#include <string>
#include <utility>

namespace filbrac::test {

using namespace filbrac::data;

class PinnedSettings {
public:
    explicit PinnedSettings(const FormatSettings& settings = FormatSettings::french(), std::string collation = "fr_FR")
        : m_oldSettings(formatSettings()), m_oldCollation(collationLocale())
    {
        setFormatSettings(settings);
        setCollationLocale(std::move(collation));
    }
    ~PinnedSettings()
    {
        setFormatSettings(m_oldSettings);
        setCollationLocale(m_oldCollation);
    }
    PinnedSettings(const PinnedSettings&) = delete;
    PinnedSettings& operator=(const PinnedSettings&) = delete;

private:
    FormatSettings m_oldSettings;
    std::string m_oldCollation;
};

} // namespace filbrac::test
