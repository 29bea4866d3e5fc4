#pragma once
// The program's exceptions. Every error travels as an exception carrying its
// final French (or, for malformed packets, English) message and ends in the
// application's error box.
#include <stdexcept>
#include <string>
#include <utility>

namespace filbrac::data {

// Base of every error the program raises on purpose.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A table operation refused (state, empty view, closed table, number text).
class DatabaseError : public Error {
public:
    using Error::Error;
};

// A data file that another computer changed since this copy last read or
// wrote it, and that cannot be read: the table keeps its rows.
class ForeignFileError : public DatabaseError {
public:
    ForeignFileError(const std::string& message, std::string path) : DatabaseError(message), m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A data file could not be opened or created.
class FileError : public Error {
public:
    using Error::Error;
};

// The silent abort: stops a handler and shows nothing.
class Abort : public Error {
public:
    Abort() : Error("Operation aborted") {}
};

} // namespace filbrac::data
