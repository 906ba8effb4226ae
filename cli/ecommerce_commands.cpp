/*
 * Turns the words after `ecommerce` into one call on the web store engine and prints the reply as
 * JSON on standard output. The options are parsed before the engine is built, while an unknown
 * action is noticed only after that. Replies with a success flag share one printer that also picks
 * the exit code; listings are printed directly. Usage errors go to standard error and return 2.
 */
#include "cli/ecommerce_commands.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

#include "net/webstore/ecommerce_engine.hpp"
#include "store/core/database.hpp"

namespace orvessa {
namespace {

int print_answer(const net::WebAnswer& answer) {
    Json out = {{"success", answer.success}, {"message", answer.message}, {"message_en", answer.message_en}};
    // The details key is left out when the engine has none, so readers must not expect it.
    if (!answer.details.is_null()) out["details"] = answer.details;
    std::cout << out.dump() << std::endl;
    return answer.success ? 0 : 1;
}

int usage(const std::string& problem) {
    std::cerr << "orvessa-cli: " << problem << "\n"
              << "usage: orvessa-cli ecommerce test|import|export-stock|orders|products [--search TEXT] [--branch N]\n";
    return 2;
}

}  // namespace

int ecommerce_command(Database& db, const Actor& actor, const std::vector<std::string>& rest) {
    if (rest.empty()) return usage("ecommerce needs an action");
    std::string action = rest[0];
    std::string search;
    int64_t branch_id = 1;
    // Options come in pairs after the action: `products --search` stops at i = 1 because no word
    // follows. They are accepted with every action, though only products reads the search and only
    // import the branch.
    for (size_t i = 1; i < rest.size(); i += 2) {
        if (i + 1 >= rest.size()) return usage(rest[i] + " needs a value");
        if (rest[i] == "--search") {
            search = rest[i + 1];
        } else if (rest[i] == "--branch") {
            try {
                branch_id = std::stoll(rest[i + 1]);
            } catch (const std::exception&) {
                return usage("--branch takes a branch id");
            }
        } else {
            return usage("unknown option " + rest[i]);
        }
    }
    net::EcommerceEngine engine(db);
    if (action == "test") return print_answer(engine.test_connection());
    if (action == "import") return print_answer(engine.import_products(actor, branch_id));
    if (action == "export-stock") return print_answer(engine.export_all_stock(actor));
    if (action == "orders") {
        std::cout << engine.fetch_web_orders().dump() << std::endl;
        return 0;
    }
    if (action == "products") {
        net::EcommerceEngine::Listing listing = engine.fetch_all_web_products(search);
        std::cout << listing.products.dump() << std::endl;
        // A partial listing is still printed, and exit code 1 is the sign that it is incomplete.
        return listing.complete ? 0 : 1;
    }
    return usage("unknown ecommerce action: " + action);
}

}  // namespace orvessa
