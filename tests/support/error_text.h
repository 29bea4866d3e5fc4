#pragma once
// The message an operation fails with, for comparing whole error texts.
#include <exception>
#include <string>

namespace filbrac::test {

using namespace filbrac::data;

// What `operation` raises as an `E` (any other error escapes and fails the
// test), or "(no error)" when it succeeds.
template <class E = std::exception, class F>
std::string errorOf(F&& operation)
{
    try {
        operation();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace filbrac::test
