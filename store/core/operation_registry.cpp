// Registry storage, argument binding and the forgiving readers of bound arguments.
#include "store/core/operation_registry.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "store/core/errors.hpp"
#include "store/core/text.hpp"

namespace orvessa {

namespace {

[[noreturn]] void refuse_number() { throw invalid_number_error(); }

// Arguments may nest (cart lines, payment splits): every number inside them must be finite.
void require_finite(const Json& value) {
    // Integers need no check, as they cannot be infinite or NaN; arrays and objects are walked to
    // any depth.
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) refuse_number();
    } else if (value.is_structured()) {
        for (const auto& item : value) require_finite(item);
    }
}

}  // namespace

void require_finite_number(double value) {
    if (!std::isfinite(value)) refuse_number();
}

// Only the values are owned. The parameters and the actor are kept as pointers and must outlive
// this object; values[i] belongs to params[i].
Args::Args(const std::vector<Param>& params, std::vector<Json> values, const Actor* actor)
    : m_params(&params), m_values(std::move(values)), m_actor(actor) {}

void require_access(Database& db, const Args& args, const Access& access, std::string_view what) {
    // Direct calls of a handler (no actor) come from inside the store itself.
    if (args.actor()) operations().authorize(db, *args.actor(), access, what);
}

// The id of an actor who is a user wins over the argument, so such a caller cannot act under
// another id by passing it. For other actors, or none, the argument counts.
Json Args::acting_user(std::string_view name) const {
    if (m_actor && m_actor->is_user()) return m_actor->user_id;
    return (*this)[name];
}

std::optional<int64_t> Args::acting_user_id(std::string_view name) const {
    if (m_actor && m_actor->is_user()) return m_actor->user_id;
    return opt_integer(name);
}

// A wrong name here is a mistake in a handler, not in the caller's input, hence logic_error and
// not ArgumentError.
const Json& Args::operator[](std::string_view name) const {
    for (size_t i = 0; i < m_params->size(); ++i)
        if ((*m_params)[i].name == name) return m_values[i];
    throw std::logic_error("no parameter named " + std::string(name));
}

std::string Args::str(std::string_view name) const { return value_text((*this)[name]); }

// Only null counts as absent; an empty text stays a value, unlike in opt_integer.
std::optional<std::string> Args::opt_str(std::string_view name) const {
    if (is_null(name)) return std::nullopt;
    return str(name);
}

double Args::num(std::string_view name) const { return json_number((*this)[name]); }

// JSON integers are read directly, because a detour through double would lose digits above 2^53.
// For anything else the cast cuts off the fraction: 7.9 becomes 7.
int64_t Args::integer(std::string_view name) const {
    const Json& value = (*this)[name];
    if (value.is_number_integer()) return value.get<int64_t>();
    return static_cast<int64_t>(json_number(value));
}

std::optional<int64_t> Args::opt_integer(std::string_view name) const {
    const Json& value = (*this)[name];
    if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) return std::nullopt;
    return integer(name);
}

bool Args::flag(std::string_view name) const { return json_flag((*this)[name]); }

void OperationRegistry::add(OperationSpec spec, Handler handler) {
    if (m_operations.count(spec.name)) throw std::logic_error("operation registered twice: " + spec.name);
    // An empty permission is caught while the registry is being filled, not at the operation's
    // first call.
    if (spec.access.kind == Access::Kind::Permission && spec.access.permission.empty())
        throw std::logic_error("operation declares an empty permission: " + spec.name);
    // The key is copied before spec.name is moved into the operation, which leaves spec.name
    // unspecified.
    std::string name = spec.name;
    Operation operation{std::move(spec.name), std::move(spec.params), std::move(spec.access), spec.memo,
                        std::move(handler)};
    m_operations.emplace(std::move(name), std::move(operation));
}

std::set<std::string> OperationRegistry::names_in(CacheGroup group) const {
    std::set<std::string> names;
    // Groups are bit flags: an operation may belong to several, and one shared bit is enough to be
    // listed.
    for (const auto& [name, operation] : m_operations)
        if (operation.memo.groups & group) names.insert(name);
    return names;
}

void OperationRegistry::authorize(Database& db, const Actor& actor, const Operation& operation) const {
    authorize(db, actor, operation.access, operation.name);
}

// Returning means allowed, and each refusal is a PermissionDenied with its own code. The order
// matters: the local owner and open operations pass without a role lookup, and operations for the
// local owner are refused before one. The text in `what` only names the operation in that refusal.
void OperationRegistry::authorize(Database& db, const Actor& actor, const Access& access,
                                  std::string_view what) const {
    if (actor.is_local_owner() || access.kind == Access::Kind::Anyone) return;
    if (access.kind == Access::Kind::LocalOwner)
        throw PermissionDenied("local_owner_only",
                               "هذه العملية متاحة على جهاز المتجر فقط (" + std::string(what) + ")",
                               "This operation is only available on the store's own machine (" + std::string(what) +
                                   ")");
    // The role stays empty when the actor is no user, when no active_role policy is set, or when
    // the policy finds none; each case ends in login_required.
    std::optional<std::string> role;
    if (actor.is_user() && m_policy.active_role) role = m_policy.active_role(db, actor.user_id);
    if (!role)
        throw PermissionDenied("login_required", "يجب تسجيل الدخول أولاً", "Please log in first");
    if (access.kind == Access::Kind::LoggedIn) return;
    // Without a role_has policy the check falls through to the refusal, so a missing policy never
    // grants a permission.
    if (m_policy.role_has && m_policy.role_has(db, *role, access.permission)) return;
    throw PermissionDenied("permission_denied", "ليس لديك صلاحية: " + access.permission,
                           "You do not have the permission: " + access.permission);
}

const Operation* OperationRegistry::find(std::string_view name) const {
    auto found = m_operations.find(name);
    return found == m_operations.end() ? nullptr : &found->second;
}

std::vector<const Operation*> OperationRegistry::all() const {
    std::vector<const Operation*> result;
    for (const auto& [name, operation] : m_operations) result.push_back(&operation);
    return result;
}

// Fills one slot per parameter: first by position, then by name, then from defaults. With
// parameters a, b and c = 5, the arguments [1] and {"b": 2} give 1, 2, 5.
Args OperationRegistry::bind(const Operation& operation, const Json& args, const Json& kwargs,
                             const Actor* actor) const {
    const auto& params = operation.params;
    if (!args.is_null() && !args.is_array()) throw ArgumentError("positional arguments must be a JSON array");
    if (!kwargs.is_null() && !kwargs.is_object()) throw ArgumentError("named arguments must be a JSON object");

    // An empty slot means "not passed", which differs from a passed null: null is kept as the
    // value and does not bring in the default.
    std::vector<std::optional<Json>> bound(params.size());
    size_t positional = args.is_array() ? args.size() : 0;
    if (positional > params.size())
        throw ArgumentError(operation.name + " takes " + std::to_string(params.size()) + " arguments but " +
                            std::to_string(positional) + " were given");
    for (size_t i = 0; i < positional; ++i) bound[i] = args[i];

    if (kwargs.is_object()) {
        for (const auto& [key, value] : kwargs.items()) {
            auto at = std::find_if(params.begin(), params.end(), [&](const Param& p) { return p.name == key; });
            if (at == params.end())
                throw ArgumentError(operation.name + " got an unexpected argument '" + key + "'");
            size_t index = static_cast<size_t>(at - params.begin());
            // The slot is already filled when a positional argument covered the same parameter, so
            // neither value silently wins.
            if (bound[index]) throw ArgumentError(operation.name + " got multiple values for argument '" + key + "'");
            bound[index] = value;
        }
    }

    std::vector<Json> values;
    values.reserve(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        if (bound[i]) {
            values.push_back(std::move(*bound[i]));
        } else if (params[i].default_value) {
            values.push_back(*params[i].default_value);
        } else {
            throw ArgumentError(operation.name + " is missing the argument '" + params[i].name + "'");
        }
        // Runs on the final value, so defaults are checked as well as passed arguments.
        require_finite(values.back());
    }
    return Args(params, std::move(values), actor);
}

// An unknown name gives 0 instead of an exception.
double memo_lifetime(std::string_view operation) {
    const Operation* found = operations().find(operation);
    return found ? found->memo.lifetime : 0;
}

const OperationRegistry& operations() {
    // The first call fills the registry, and the language makes other threads wait until that is
    // done; afterwards it is const and read without a lock. register_all_operations must not call
    // operations() itself, since re-entering the initialisation of a local static is undefined. If
    // it throws, the next call tries again.
    static const OperationRegistry registry = [] {
        OperationRegistry filled;
        register_all_operations(filled);
        return filled;
    }();
    return registry;
}

}  // namespace orvessa
