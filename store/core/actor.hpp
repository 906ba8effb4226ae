// Who is calling the store: the local owner (whoever opened the file), a logged-in user, or nobody yet.
#pragma once
#include <cstdint>
#include <string>

namespace orvessa {

struct Actor {
    enum class Kind {
        LocalOwner,  // a process on this machine that opened the file itself (orvessa-cli, maintenance)
        User,        // a logged-in user: rights are read from the store at every call, never from the caller
        Anonymous,   // before login (the login screen, a LAN client not yet signed in)
    };

    Kind kind = Kind::Anonymous;
    int64_t user_id = 0;
    std::string username;
    std::string workstation;

    static Actor local_owner() { return Actor{Kind::LocalOwner, 0, {}, {}}; }
    static Actor anonymous(std::string workstation = {}) { return Actor{Kind::Anonymous, 0, {}, std::move(workstation)}; }
    static Actor user(int64_t id, std::string name, std::string workstation = {}) {
        return Actor{Kind::User, id, std::move(name), std::move(workstation)};
    }

    bool is_user() const { return kind == Kind::User; }
    bool is_local_owner() const { return kind == Kind::LocalOwner; }
};

// What an operation needs from its caller; declared once with the operation.
struct Access {
    enum class Kind {
        Anyone,      // also before login: logging in, the branch's language, the first workstation's registration
        LoggedIn,    // any active user (or the local owner)
        Permission,  // a permission key held by the user's role (administrators hold every key)
        LocalOwner,  // maintenance and anything taking a file path: never over the network, never a screen user
    };

    Kind kind = Kind::LocalOwner;
    std::string permission;

    static Access anyone() { return {Kind::Anyone, {}}; }
    static Access logged_in() { return {Kind::LoggedIn, {}}; }
    static Access local_owner() { return {Kind::LocalOwner, {}}; }
    static Access needs(std::string key) { return {Kind::Permission, std::move(key)}; }
};

}  // namespace orvessa
