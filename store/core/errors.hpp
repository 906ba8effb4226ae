// Error types of the store: a refused input carries a stable code and the user-facing text as the product words it.
#pragma once
#include <stdexcept>
#include <string>

namespace orvessa {

// Input refused by a business rule. The message is shown to the user as it stands (mostly Arabic); callers
// (tests, the LAN protocol, screens) match on `code()`, never on the wording. `english()` is the English text
// when the refusal has one, else empty.
class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message) : UserError("rejected", message) {}
    UserError(std::string code, const std::string& message, std::string english = {})
        : std::runtime_error(message), m_code(std::move(code)), m_english(std::move(english)) {}
    const std::string& code() const { return m_code; }
    const std::string& english() const { return m_english; }

private:
    std::string m_code;
    std::string m_english;
};

// A number that is infinite or not a number, given or reached by a conversion (1e308 x a rate).
inline UserError invalid_number_error() {
    return UserError("invalid_number", "القيمة الرقمية غير صالحة", "The number is not valid (infinite or not a number)");
}

// The acting user may not run this operation; nothing was changed.
class PermissionDenied : public UserError {
public:
    using UserError::UserError;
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
