// The one operation registry: every public store operation, its ordered parameters, defaults and handler.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/actor.hpp"
#include "store/core/json.hpp"
#include "store/core/row_values.hpp"

namespace orvessa {

class Database;

struct Param {
    Param(std::string param_name) : name(std::move(param_name)) {}                    // required
    Param(const char* param_name) : name(param_name) {}                               // required
    Param(std::string param_name, Json fallback) : name(std::move(param_name)), default_value(std::move(fallback)) {}

    std::string name;
    std::optional<Json> default_value;
};

// Arguments bound to an operation's parameters, read by name with forgiving conversions
// (numbers sent as text are read as numbers, as the LAN protocol may send them).
class Args {
public:
    Args(const std::vector<Param>& params, std::vector<Json> values, const Actor* actor = nullptr);

    const Json& operator[](std::string_view name) const;
    const Json& at(size_t index) const { return m_values.at(index); }  // by position in the parameter list
    bool is_null(std::string_view name) const { return (*this)[name].is_null(); }
    std::string str(std::string_view name) const;              // null gives ""
    std::optional<std::string> opt_str(std::string_view name) const;
    double num(std::string_view name) const;                   // null or unreadable gives 0
    int64_t integer(std::string_view name) const;
    std::optional<int64_t> opt_integer(std::string_view name) const;
    bool flag(std::string_view name) const;                    // truthy as a flag

    // The caller, when the call came through the registry's door (absent for direct calls in tests of handlers).
    const Actor* actor() const { return m_actor; }
    // The acting user for arguments such as `user_id`, `approved_by` or `requested_by`: a logged-in caller is
    // always itself, whatever the argument names; the local owner may name a user.
    Json acting_user(std::string_view name) const;
    std::optional<int64_t> acting_user_id(std::string_view name) const;

private:
    const std::vector<Param>* m_params;
    std::vector<Json> m_values;
    const Actor* m_actor = nullptr;
};

using Handler = std::function<Json(Database&, const Args&)>;

// Cached results that a kind of write makes stale; an operation may belong to several groups.
enum CacheGroup : unsigned {
    kNoCacheGroup = 0,
    kProductCaches = 1u << 0,    // dropped after stock changes, invoices, purchases, imports
    kReportingCaches = 1u << 1,  // dropped after documents, adjustments, bank movements, journal entries
};

struct Memo {
    double lifetime = 0;  // seconds a result is kept; 0 = not cached
    unsigned groups = kNoCacheGroup;
};

// Everything an operation declares, written once where the operation is registered.
struct OperationSpec {
    std::string name;
    std::vector<Param> params;
    Access access;
    Memo memo = {};
};

// The declaration of an operation whose handler takes a typed request: the parameters come from the
// request's field table (store/core/typed_request.hpp).
struct RequestSpec {
    std::string name;
    Access access;
    Memo memo = {};
};

struct Operation {
    std::string name;
    std::vector<Param> params;
    Access access;
    Memo memo;
    Handler handler;
};

// How the registry learns a user's rights; installed by the access module so that the core knows no tables.
struct AccessPolicy {
    // The role of an active user, or nothing when the id names no active user.
    std::function<std::optional<std::string>(Database&, int64_t user_id)> active_role;
    std::function<bool(Database&, std::string_view role, std::string_view permission)> role_has;
};

class OperationRegistry {
public:
    // Throws std::logic_error on a duplicate name: every operation is registered exactly once.
    void add(OperationSpec spec, Handler handler);
    // The typed form: `r.add<Request>({name, access, memo}, handler)`, the handler taking (Database&, const
    // Request&) or (Database&, const Request&, const Args&). Defined in store/core/typed_request.hpp.
    template <class Request, class RequestHandler>
    void add(RequestSpec spec, RequestHandler handler);
    const Operation* find(std::string_view name) const;
    std::vector<const Operation*> all() const;  // sorted by name
    std::set<std::string> names_in(CacheGroup group) const;

    void set_access_policy(AccessPolicy policy) { m_policy = std::move(policy); }
    // Throws PermissionDenied, with the missing right in the message, when `actor` may not run `operation`.
    void authorize(Database& db, const Actor& actor, const Operation& operation) const;
    // The same check for a right that depends on the arguments (a guarded setting key, say).
    void authorize(Database& db, const Actor& actor, const Access& access, std::string_view what) const;

    // Binds positional and named arguments as the LAN protocol sends them; throws ArgumentError, and UserError
    // for a number that is not finite.
    Args bind(const Operation& operation, const Json& args, const Json& kwargs, const Actor* actor = nullptr) const;

private:
    std::map<std::string, Operation, std::less<>> m_operations;
    AccessPolicy m_policy;
};

// The process-wide registry, filled once with every module's operations on first use.
const OperationRegistry& operations();

// Inside a handler: throws PermissionDenied unless the caller also has `access` (named `what` in the message).
void require_access(Database& db, const Args& args, const Access& access, std::string_view what);

// Each module adds its operations here; the list of modules lives in register_operations.cpp.
void register_all_operations(OperationRegistry& registry);

// Throws the store's refusal for a value that is infinite or not a number.
void require_finite_number(double value);

// Memo lifetime (seconds) that an operation declared; 0 when it is not cached.
double memo_lifetime(std::string_view operation);

}  // namespace orvessa
