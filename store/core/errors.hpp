// Error types of the store: a refused input carries the user-facing text exactly as the product words it.
#pragma once
#include <stdexcept>
#include <string>

namespace orvessa {

// Input refused by a business rule; the message is shown to the user as it stands.
class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A call that does not fit an operation's signature (unknown name, missing or extra argument).
class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Any failure reported by SQLite.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& message, int code) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// The write lock could not be had within the busy timeout.
class DatabaseBusy : public DatabaseError {
public:
    explicit DatabaseBusy(int code) : DatabaseError("database is busy", code) {}
};

}  // namespace orvessa
