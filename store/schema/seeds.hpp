// Rows seeded at every start, each only when its condition holds, so that the user's changes survive.
#pragma once

namespace orvessa {
class Database;
}

namespace orvessa::schema {

void seed_default_currencies(Database& db);  // each code inserted only when missing
void seed_first_branch(Database& db);        // when branches is empty
void seed_default_settings(Database& db);    // each key only when it has no row
void seed_default_categories(Database& db);  // when categories is empty

}  // namespace orvessa::schema
