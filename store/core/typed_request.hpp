// Typed requests: an operation's parameters declared once, as the fields of the struct its handler receives.
//
//     struct StockQuery {
//         int64_t product_id = 0;
//         std::optional<int64_t> branch_id;
//         Json user_id;
//         static auto fields() {
//             return std::tuple{field("product_id", &StockQuery::product_id),
//                               field("branch_id", &StockQuery::branch_id, nullptr),
//                               field("user_id", &StockQuery::user_id, nullptr).acting()};
//         }
//     };
//     r.add<StockQuery>({"get_stock", Access::logged_in()},
//                       [](Database& db, const StockQuery& q) -> Json { ... });
//
// The registry derives the public parameter list (names, order, defaults) from the same table it binds with,
// so a name is written once. Arguments are read with the forgiving conversions of `Args`, by position. A request
// may derive from the engine's own request struct and name its members.
// Keyword parameters whose names live elsewhere (a table's settable columns) come in as one JSON object through
// `given_keywords(params, &Request::member)`.
#pragma once
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/core/operation_registry.hpp"

namespace orvessa {

// One parameter filling one member. `fallback` makes it optional; `convert` reads the value its own way (cart
// lines, payment splits, positive ids) instead of the plain conversion of the member's type.
template <class Owner, class Member>
struct Field {
    const char* name;
    Member Owner::*member;
    std::optional<Json> fallback;
    Member (*convert)(const Json&) = nullptr;
    bool is_acting = false;
    bool blank_is_fallback = false;
    bool null_is_fallback = false;

    // A user id that a logged-in caller always fills with itself; only the local owner may name another user.
    Field acting() const {
        Field copy = *this;
        copy.is_acting = true;
        return copy;
    }
    // A text where null or "" reads as the fallback.
    Field blank_as_fallback() const {
        Field copy = *this;
        copy.blank_is_fallback = true;
        return copy;
    }
    // A value where an explicit null reads as the fallback (an empty text stays empty).
    Field null_as_fallback() const {
        Field copy = *this;
        copy.null_is_fallback = true;
        return copy;
    }
};

// A parameter still accepted from older peers and read by nobody.
struct Accepted {
    const char* name;
    Json fallback;
};

template <class Owner, class Member>
Field<Owner, Member> field(const char* name, Member Owner::*member) {
    return {name, member, std::nullopt};
}
template <class Owner, class Member>
Field<Owner, Member> field(const char* name, Member Owner::*member, Json fallback) {
    return {name, member, std::move(fallback)};
}
template <class Owner, class Member>
Field<Owner, Member> parsed(const char* name, Member Owner::*member, Member (*convert)(const Json&)) {
    return {name, member, std::nullopt, convert};
}
template <class Owner, class Member>
Field<Owner, Member> parsed(const char* name, Member Owner::*member, Member (*convert)(const Json&), Json fallback) {
    return {name, member, std::move(fallback), convert};
}
inline Accepted accepted(const char* name, Json fallback) { return {name, std::move(fallback)}; }

// Keyword parameters declared elsewhere (a table's settable columns, say); the member receives an object of those
// the caller gave. A parameter "not given" by default has a discarded value as its default; several groups may
// fill the same member.
template <class Owner>
struct GivenKeywords {
    std::vector<Param> params;
    Json Owner::*member;
};
template <class Owner>
GivenKeywords<Owner> given_keywords(std::vector<Param> params, Json Owner::*member) {
    return {std::move(params), member};
}

// The request of an operation that takes no arguments.
struct NoArguments {
    static std::tuple<> fields() { return {}; }
};

// The conversions of `Args`, one per member type.
namespace request_fields {
void read(const Json& value, std::string& out);
void read(const Json& value, std::optional<std::string>& out);
void read(const Json& value, double& out);
void read(const Json& value, std::optional<double>& out);
void read(const Json& value, int64_t& out);
void read(const Json& value, std::optional<int64_t>& out);
void read(const Json& value, int& out);
void read(const Json& value, bool& out);
void read(const Json& value, Json& out);
bool is_blank_text(const Json& value);  // null, or a value whose text is empty

inline void append_params(std::vector<Param>& params, const Accepted& accepted) {
    params.emplace_back(accepted.name, accepted.fallback);
}
template <class Owner, class Member>
void append_params(std::vector<Param>& params, const Field<Owner, Member>& field) {
    params.push_back(field.fallback ? Param(field.name, *field.fallback) : Param(field.name));
}
template <class Owner>
void append_params(std::vector<Param>& params, const GivenKeywords<Owner>& keywords) {
    params.insert(params.end(), keywords.params.begin(), keywords.params.end());
}

// Each fill reads its arguments from `index` on and moves `index` past them.
template <class Request>
void fill(Request&, const Accepted&, const Args&, size_t& index) {
    ++index;
}

template <class Request, class Owner>
void fill(Request& request, const GivenKeywords<Owner>& keywords, const Args& args, size_t& index) {
    static_assert(std::is_base_of_v<Owner, Request>, "a field names a member of another request");
    Json& out = request.*(keywords.member);
    if (!out.is_object()) out = Json::object();  // several groups may fill one member
    for (const Param& param : keywords.params) {
        const Json& value = args.at(index++);
        if (!value.is_discarded()) out[param.name] = value;
    }
}

template <class Request, class Owner, class Member>
void fill(Request& request, const Field<Owner, Member>& field, const Args& args, size_t& index) {
    static_assert(std::is_base_of_v<Owner, Request>, "a field names a member of another request");
    Member& out = request.*(field.member);
    const Json& value = args.at(index++);
    if constexpr (std::is_same_v<Member, Json> || std::is_same_v<Member, std::optional<int64_t>>) {
        const Actor* actor = args.actor();
        if (field.is_acting && actor && actor->is_user()) {
            out = actor->user_id;
            return;
        }
    }
    if constexpr (requires { read(value, out); }) {
        bool reads_fallback = (field.blank_is_fallback && is_blank_text(value)) || (field.null_is_fallback && value.is_null());
        if (reads_fallback && field.fallback) {
            read(*field.fallback, out);
        } else if (field.convert) {
            out = field.convert(value);
        } else {
            read(value, out);
        }
    } else {
        out = field.convert(value);  // a type with no plain reading is always parsed
    }
}
}  // namespace request_fields

template <class Request, class RequestHandler>
void OperationRegistry::add(RequestSpec spec, RequestHandler handler) {
    auto fields = Request::fields();
    std::vector<Param> params;
    std::apply([&params](const auto&... each) { (request_fields::append_params(params, each), ...); }, fields);
    add(OperationSpec{std::move(spec.name), std::move(params), std::move(spec.access), spec.memo},
        [fields = std::move(fields), handler = std::move(handler)](Database& db, const Args& args) -> Json {
            Request request;
            size_t index = 0;
            std::apply([&](const auto&... each) { (request_fields::fill(request, each, args, index), ...); }, fields);
            if constexpr (std::is_invocable_v<RequestHandler, Database&, const Request&, const Args&>)
                return handler(db, request, args);
            else
                return handler(db, request);
        });
}

}  // namespace orvessa
