#pragma once
// What every packet read from untrusted bytes must still satisfy: it can be
// written back and read again to the same content.
#include "DataPacket.h"
#include "PacketIO.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace filbrac::fuzz {

using data::DataPacket;
using data::FieldFamily;
using data::Value;
using data::isNull;

inline void checkAt(bool condition, const char* what, int line)
{
    if (!condition) {
        std::fprintf(stderr, "packet check failed at line %d: %s\n", line, what);
        std::abort();
    }
}
#define check(condition) ::filbrac::fuzz::checkAt((condition), #condition, __LINE__)

inline bool sameNumber(double a, double b, bool exact)
{
    if (exact) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    if (std::isnan(a) || std::isnan(b))
        return false;
    if (a == b)
        return true;
    // 16 digits rounded, then read to the nearest double.
    return std::fabs(a - b) <= 7e-16 * std::max(std::fabs(a), std::fabs(b)) || std::fabs(a - b) <= 1e-323;
}

// `exact`: numbers keep their bits (binary form); otherwise 16 digits.
inline void checkSameContent(const DataPacket& a, const DataPacket& b, bool exact)
{
    check(a.fields.size() == b.fields.size());
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
        check(a.fields[i].name == b.fields[i].name);
        // Dates, times and the like have no binary column type of their own and come back as text.
        if (a.fields[i].family() != FieldFamily::Other)
            check(a.fields[i].family() == b.fields[i].family());
        check(a.fields[i].isCurrency() == b.fields[i].isCurrency());
    }
    check(a.changeLog == b.changeLog);
    check(a.rowStates == b.rowStates);
    check(a.rows.size() == b.rows.size());
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        check(a.rows[r].size() == b.rows[r].size());
        for (std::size_t c = 0; c < a.rows[r].size(); ++c) {
            const Value& x = a.rows[r][c];
            const Value& y = b.rows[r][c];
            if (const auto* dx = std::get_if<double>(&x)) {
                const auto* dy = std::get_if<double>(&y);
                // NaN only comes from raw binary bits; XML writes it as no number.
                if (!exact && std::isnan(*dx))
                    check(!dy);
                else if (!dy || !sameNumber(*dx, *dy, exact)) {
                    std::fprintf(stderr, "row %zu column %zu: %.17g became %.17g (%s)\n", r, c, *dx,
                                 dy ? *dy : -1.0, exact ? "binary" : "xml");
                    check(false);
                }
            } else if (const auto* sx = std::get_if<std::string>(&x)) {
                const auto* sy = std::get_if<std::string>(&y);
                check(sy && *sy == sx->substr(0, exact ? std::string::npos : sx->find('\0')));
            } else {
                check(isNull(y));
            }
        }
    }
}

} // namespace filbrac::fuzz
