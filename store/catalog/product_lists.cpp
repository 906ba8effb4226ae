// Lists hanging off a product that are replaced whole: alternatives, identifiers and specifications.
#include <nlohmann/json.hpp>
#include <set>

#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/catalog/catalog_requests.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::commerce {
namespace {

Json trimmed_or_null(const Json& value) {
    std::string text = trim_text(as_text(value));
    return text.empty() ? Json(nullptr) : Json(text);
}

const Json& member(const Json& entry, const char* name) {
    static const Json kNull = nullptr;
    auto found = entry.find(name);
    return found == entry.end() ? kNull : *found;
}

// Deletes the product's rows of `table` and returns how many went.
int64_t clear_rows(Connection& connection, const std::string& table, int64_t product_id) {
    return connection.execute("DELETE FROM " + table + " WHERE product_id = ?", Json::array({product_id}));
}

void add_alternative(Database& db, int64_t product_id, const Json& alternative, const Json& note) {
    auto alternative_id = positive_id(alternative);
    if (!alternative_id) throw UserError("invalid_id", "Invalid product id for alternatives");
    if (*alternative_id == product_id) throw UserError("self_reference", "Product cannot be alternative to itself");
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    connection.execute(
        "INSERT OR IGNORE INTO product_alternatives (product_id, alternative_product_id, note) VALUES (?, ?, ?)",
        Json::array({product_id, *alternative_id, trimmed_or_null(note)}));
    tx.commit();
}

void set_alternatives(Database& db, int64_t product_id, const Json& ids, const Json& note) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    clear_rows(connection, "product_alternatives", product_id);
    std::set<int64_t> seen;
    if (ids.is_array()) {
        for (const Json& value : ids) {
            auto id = positive_id(value);
            if (!id || *id == product_id || !seen.insert(*id).second) continue;
            connection.execute(
                "INSERT INTO product_alternatives (product_id, alternative_product_id, note) VALUES (?, ?, ?)",
                Json::array({product_id, *id, trimmed_or_null(note)}));
        }
    }
    tx.commit();
}

void replace_identifiers(Database& db, int64_t product_id, const Json& identifiers) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    clear_rows(connection, "product_identifiers", product_id);
    for (const Json& entry : identifiers.is_array() ? identifiers : Json::array()) {
        if (!entry.is_object()) continue;
        std::string type = trim_text(as_text(member(entry, "code_type")));
        std::string value = trim_text(as_text(member(entry, "code_value")));
        if (type.empty() || value.empty()) continue;
        const Json& primary = member(entry, "is_primary");
        bool is_primary = (primary.is_number() && json_number(primary) == 1) || primary == true || primary == "1";
        connection.execute(
            "INSERT INTO product_identifiers (product_id, code_type, code_value, is_primary, notes, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            Json::array({product_id, type, value, is_primary ? 1 : 0, trimmed_or_null(member(entry, "notes")),
                         utc_timestamp()}));
    }
    tx.commit();
}

void replace_specifications(Database& db, int64_t product_id, const Json& specifications) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    clear_rows(connection, "product_specifications", product_id);
    int64_t position = 0;
    for (const Json& entry : specifications.is_array() ? specifications : Json::array()) {
        ++position;
        if (!entry.is_object()) continue;
        std::string key = trim_text(as_text(member(entry, "spec_key")));
        std::string value = trim_text(as_text(member(entry, "spec_value")));
        if (key.empty() || value.empty()) continue;
        std::string language = trim_text(as_text(member(entry, "language_code")));
        const Json& sort_order = member(entry, "sort_order");
        connection.execute(
            "INSERT INTO product_specifications (product_id, spec_group, spec_key, spec_value, spec_unit, "
            "language_code, sort_order, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            Json::array({product_id, trimmed_or_null(member(entry, "spec_group")), key, value,
                         trimmed_or_null(member(entry, "spec_unit")), language.empty() ? "ar" : language,
                         is_blank(sort_order) ? Json(position) : sort_order, utc_timestamp()}));
    }
    tx.commit();
}

struct AlternativeAdd {
    int64_t product_id = 0;
    Json alternative_product_id;
    Json note;
    static auto fields() {
        using R = AlternativeAdd;
        return std::tuple{field("product_id", &R::product_id), field("alternative_product_id", &R::alternative_product_id),
                          field("note", &R::note, nullptr), accepted("commit", true)};
    }
};

struct AlternativesClear {
    int64_t product_id = 0;
    static auto fields() { return std::tuple{field("product_id", &AlternativesClear::product_id), accepted("commit", true)}; }
};

struct AlternativesSet {
    int64_t product_id = 0;
    Json alternative_ids;
    Json note;
    static auto fields() {
        using R = AlternativesSet;
        return std::tuple{field("product_id", &R::product_id), field("alternative_ids", &R::alternative_ids),
                          field("note", &R::note, nullptr), accepted("commit", true)};
    }
};

struct IdentifiersReplace {
    int64_t product_id = 0;
    Json identifiers;
    static auto fields() {
        using R = IdentifiersReplace;
        return std::tuple{field("product_id", &R::product_id), field("identifiers", &R::identifiers), accepted("commit", true)};
    }
};

struct SpecificationsQuery {
    Json product_id;
    Json language_code;
    static auto fields() {
        return std::tuple{field("product_id", &SpecificationsQuery::product_id),
                          field("language_code", &SpecificationsQuery::language_code, nullptr)};
    }
};

struct SpecificationsReplace {
    int64_t product_id = 0;
    Json specifications;
    static auto fields() {
        using R = SpecificationsReplace;
        return std::tuple{field("product_id", &R::product_id), field("specifications", &R::specifications),
                          accepted("commit", true)};
    }
};

}  // namespace

void register_product_list_operations(OperationRegistry& registry) {
    registry.add<ProductRef>({"get_product_alternatives", Access::logged_in()}, [](Database& db, const ProductRef& q) -> Json {
        return db.get_connection().query(
            "SELECT pa.id, pa.product_id, pa.alternative_product_id, pa.note, p.name AS alternative_name, "
            "p.barcode AS alternative_barcode FROM product_alternatives pa "
            "JOIN products p ON p.id = pa.alternative_product_id WHERE pa.product_id = ? AND p.is_active = 1 "
            "ORDER BY p.name COLLATE NOCASE, pa.id",
            Json::array({q.product_id}));
    });
    registry.add<AlternativeAdd>({"add_product_alternative", Access::needs("products_add")},
                                 [](Database& db, const AlternativeAdd& q) -> Json {
                                     add_alternative(db, q.product_id, q.alternative_product_id, q.note);
                                     return true;
                                 });
    registry.add<AlternativesClear>({"clear_product_alternatives", Access::needs("products_delete")},
                                    [](Database& db, const AlternativesClear& q) -> Json {
                                        Connection& connection = db.get_connection();
                                        WriteTransaction tx(connection);
                                        int64_t deleted = clear_rows(connection, "product_alternatives", q.product_id);
                                        tx.commit();
                                        return deleted;
                                    });
    registry.add<AlternativesSet>({"set_product_alternatives", Access::needs("products_edit")},
                                  [](Database& db, const AlternativesSet& q) -> Json {
                                      set_alternatives(db, q.product_id, q.alternative_ids, q.note);
                                      return true;
                                  });
    registry.add<ProductRef>({"get_product_identifiers", Access::logged_in()}, [](Database& db, const ProductRef& q) -> Json {
        return db.get_connection().query(
            "SELECT * FROM product_identifiers WHERE product_id = ? ORDER BY is_primary DESC, id",
            Json::array({q.product_id}));
    });
    registry.add<IdentifiersReplace>({"replace_product_identifiers", Access::needs("products_edit")},
                                     [](Database& db, const IdentifiersReplace& q) -> Json {
                                         replace_identifiers(db, q.product_id, q.identifiers);
                                         return true;
                                     });
    registry.add<SpecificationsQuery>({"get_product_specifications", Access::logged_in()},
                                      [](Database& db, const SpecificationsQuery& q) -> Json {
                                          std::string sql = "SELECT * FROM product_specifications WHERE product_id = ?";
                                          Json params = Json::array({q.product_id});
                                          if (!is_blank(q.language_code)) {
                                              sql += " AND language_code = ?";
                                              params.push_back(value_text(q.language_code));
                                          }
                                          return db.get_connection().query(sql + " ORDER BY sort_order, id", params);
                                      });
    registry.add<SpecificationsReplace>({"replace_product_specifications", Access::needs("products_edit")},
                                        [](Database& db, const SpecificationsReplace& q) -> Json {
                                            replace_specifications(db, q.product_id, q.specifications);
                                            return true;
                                        });
}

}  // namespace orvessa::commerce
