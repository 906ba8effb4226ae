// The rights the operation registry checks at its door, read from the users and role_permissions tables.
#pragma once

namespace orvessa {

struct AccessPolicy;

// A user acts with the role stored for them now (not the one they logged in with), and only while active.
AccessPolicy stored_access_policy();

}  // namespace orvessa
