// Components and size recipes, the composite cost cascade and frozen recipe versions.
#include <nlohmann/json.hpp>
#include <set>

#include "store/catalog/catalog.hpp"
#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/catalog/catalog_requests.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace commerce {
namespace {

// The checks of a recipe line; `not_raw_tail` ends the message for a component that is not a raw material.
void validate_component(Connection& connection, const Json& component_id, double quantity, const char* not_raw_tail) {
    if (quantity <= 0) throw UserError("invalid_quantity", "كمية المكون يجب أن تكون أكبر من صفر", "A component's quantity must be greater than zero");
    auto component = positive_id(component_id) ? product_row(connection, *positive_id(component_id)) : std::nullopt;
    if (!component) throw UserError("not_found", "المكون المحدد غير موجود", "The chosen component does not exist");
    if (!flag_of(*component, "is_raw_material"))
        throw UserError("not_raw_material", "الصنف '" + as_text((*component)["name"]) + "' ليس مادة خام، " + not_raw_tail);
}

void add_product_component(Database& db, const Json& product_id, const Json& component_id, double quantity) {
    Connection& connection = db.get_connection();
    validate_component(connection, component_id, quantity, "ولا يمكن إضافته كمكون");
    WriteTransaction tx(connection);
    connection.execute("INSERT INTO product_components (product_id, component_product_id, quantity) VALUES (?, ?, ?)",
                       Json::array({product_id, component_id, quantity}));
    tx.commit();
}

// The recipe editor's one line per component: a component already in the recipe gets the new quantity.
void set_product_component(Database& db, const Json& product_id, const Json& component_id, double quantity) {
    Connection& connection = db.get_connection();
    validate_component(connection, component_id, quantity, "ولا يمكن إضافته كمكون");
    WriteTransaction tx(connection);
    int64_t updated = connection.execute(
        "UPDATE product_components SET quantity = ? WHERE product_id = ? AND component_product_id = ?",
        Json::array({quantity, product_id, component_id}));
    if (updated == 0)
        connection.execute(
            "INSERT INTO product_components (product_id, component_product_id, quantity) VALUES (?, ?, ?)",
            Json::array({product_id, component_id, quantity}));
    tx.commit();
}

void add_size_component(Database& db, const Json& product_id, const Json& component_id, double quantity,
                        const Json& size_id) {
    Connection& connection = db.get_connection();
    validate_component(connection, component_id, quantity, "ولا يمكن إضافته للوصفة");
    WriteTransaction tx(connection);
    connection.execute(
        "INSERT INTO product_size_components (product_id, size_id, component_product_id, quantity) VALUES (?, ?, ?, ?)",
        Json::array({product_id, is_blank(size_id) ? Json(nullptr) : size_id, component_id, quantity}));
    tx.commit();
}

std::vector<int64_t> ids_of(Connection& connection, const std::string& sql, int64_t id) {
    std::vector<int64_t> ids;
    Statement statement = connection.cached(sql);
    statement.bind_int(1, id);
    while (statement.step()) ids.push_back(statement.get_int(0));
    return ids;
}

std::optional<double> sum_of(Connection& connection, const std::string& sql, int64_t id) {
    Statement statement = connection.cached(sql);
    statement.bind_int(1, id);
    if (!statement.step() || statement.is_null(0)) return std::nullopt;
    return statement.get_double(0);
}

// `path` holds the products being recalculated above this one: reaching one of them again means a cycle.
void cascade(Connection& connection, int64_t changed, std::set<int64_t>& path) {
    path.insert(changed);
    struct Rule {
        const char* users;
        const char* cost;
    };
    static const Rule kRules[] = {
        {"SELECT DISTINCT product_id FROM product_components WHERE component_product_id = ? ORDER BY product_id",
         "SELECT SUM(pc.quantity * c.cost_price) FROM product_components pc "
         "JOIN products c ON c.id = pc.component_product_id WHERE pc.product_id = ?"},
        {"SELECT DISTINCT product_id FROM product_size_components WHERE component_product_id = ? ORDER BY product_id",
         "SELECT SUM(sc.quantity * c.cost_price) FROM product_size_components sc "
         "JOIN products c ON c.id = sc.component_product_id WHERE sc.product_id = ? AND sc.size_id IS NULL"},
    };
    for (const Rule& rule : kRules) {
        for (int64_t user : ids_of(connection, rule.users, changed)) {
            if (path.count(user)) continue;
            auto cost = sum_of(connection, rule.cost, user);
            if (!cost) continue;
            Statement update = connection.cached("UPDATE products SET cost_price = ? WHERE id = ?");
            update.bind_double(1, round_cost(*cost)).bind_int(2, user).run();
            cascade(connection, user, path);
        }
    }
    path.erase(changed);
}

struct VersionLine {
    int64_t component_id;
    double quantity;
    double unit_cost;
};

const Json& first_present(const Json& entry, const char* name, const char* fallback) {
    static const Json kNull = nullptr;
    if (entry.contains(name) && !entry[name].is_null()) return entry[name];
    return entry.contains(fallback) ? entry[fallback] : kNull;
}

std::vector<VersionLine> version_lines(Connection& connection, int64_t product_id, const Json& components) {
    Json entries = components;
    if (!entries.is_array() || entries.empty())
        entries = connection.query(
            "SELECT pc.component_product_id, pc.quantity, c.cost_price AS unit_cost FROM product_components pc "
            "LEFT JOIN products c ON c.id = pc.component_product_id WHERE pc.product_id = ? ORDER BY pc.id",
            Json::array({product_id}));
    std::vector<VersionLine> lines;
    for (const Json& entry : entries) {
        if (!entry.is_object()) continue;
        double quantity = json_number(first_present(entry, "quantity", "qty"));
        auto component = positive_id(first_present(entry, "component_product_id", "id"));
        if (quantity <= 0 || !component) continue;
        lines.push_back({*component, quantity, json_number(entry.value("unit_cost", Json(0)))});
    }
    return lines;
}

}  // namespace

namespace {

struct ComponentAdd {
    Json product_id;
    Json component_product_id;
    double quantity = 0;
    static auto fields() {
        using R = ComponentAdd;
        return std::tuple{field("product_id", &R::product_id), field("component_product_id", &R::component_product_id),
                          field("quantity", &R::quantity)};
    }
};

struct ComponentRemove {
    Json product_id;
    Json component_product_id;
    static auto fields() {
        return std::tuple{field("product_id", &ComponentRemove::product_id),
                          field("component_product_id", &ComponentRemove::component_product_id)};
    }
};

struct SizeComponentAdd : ComponentAdd {
    Json size_id;
    static auto fields() {
        return std::tuple_cat(ComponentAdd::fields(), std::tuple{field("size_id", &SizeComponentAdd::size_id, nullptr)});
    }
};

struct CompositeCosts {
    int64_t product_id = 0;
    static auto fields() {
        return std::tuple{field("product_id", &CompositeCosts::product_id), accepted("cursor", nullptr)};
    }
};

struct RecipeVersionNew {
    int64_t product_id = 0;
    Json components;
    Json notes;
    Json created_by;
    static auto fields() {
        using R = RecipeVersionNew;
        return std::tuple{field("product_id", &R::product_id), field("components", &R::components, nullptr),
                          field("notes", &R::notes, nullptr), field("created_by", &R::created_by, nullptr)};
    }
};

struct RecipeVersions {
    Json product_id;
    int64_t limit = 20;
    static auto fields() {
        return std::tuple{field("product_id", &RecipeVersions::product_id), field("limit", &RecipeVersions::limit, 20)};
    }
};

struct RecipeVersionId {
    Json recipe_version_id;
    static auto fields() { return std::tuple{field("recipe_version_id", &RecipeVersionId::recipe_version_id)}; }
};

}  // namespace

void register_recipe_operations(OperationRegistry& registry) {
    registry.add<ProductRef>({"get_product_components", Access::logged_in()}, [](Database& db, const ProductRef& q) -> Json {
        return db.get_connection().query(
            "SELECT pc.*, c.name AS product_name, c.unit AS product_unit FROM product_components pc "
            "LEFT JOIN products c ON c.id = pc.component_product_id WHERE pc.product_id = ? ORDER BY pc.id",
            Json::array({q.product_id}));
    });
    registry.add<ComponentAdd>({"add_product_component", Access::needs("products_add")},
                               [](Database& db, const ComponentAdd& q) -> Json {
                                   add_product_component(db, q.product_id, q.component_product_id, q.quantity);
                                   return nullptr;
                               });
    registry.add<ComponentAdd>({"set_product_component", Access::needs("products_add")},
                               [](Database& db, const ComponentAdd& q) -> Json {
                                   set_product_component(db, q.product_id, q.component_product_id, q.quantity);
                                   return nullptr;
                               });
    registry.add<ComponentRemove>({"remove_product_component", Access::needs("products_delete")},
                                  [](Database& db, const ComponentRemove& q) -> Json {
                                      Connection& connection = db.get_connection();
                                      WriteTransaction tx(connection);
                                      int64_t removed = connection.execute(
                                          "DELETE FROM product_components WHERE product_id = ? AND component_product_id = ?",
                                          Json::array({q.product_id, q.component_product_id}));
                                      tx.commit();
                                      return removed > 0;
                                  });
    registry.add<SizeComponentAdd>({"add_size_component", Access::needs("products_add")},
                                   [](Database& db, const SizeComponentAdd& q) -> Json {
                                       add_size_component(db, q.product_id, q.component_product_id, q.quantity, q.size_id);
                                       return nullptr;
                                   });
    registry.add<ProductRef>({"clear_product_components", Access::needs("products_delete")}, [](Database& db, const ProductRef& q) -> Json {
        Connection& connection = db.get_connection();
        WriteTransaction tx(connection);
        connection.execute("DELETE FROM product_components WHERE product_id = ?", Json::array({q.product_id}));
        tx.commit();
        return nullptr;
    });
    registry.add<ProductSize>({"get_size_components", Access::logged_in()}, [](Database& db, const ProductSize& q) -> Json {
        std::string sql =
            "SELECT sc.*, c.name AS component_name, c.unit FROM product_size_components sc "
            "LEFT JOIN products c ON c.id = sc.component_product_id WHERE sc.product_id = ? AND ";
        Json params = Json::array({q.product_id});
        if (is_blank(q.size_id)) {
            sql += "sc.size_id IS NULL";
        } else {
            sql += "sc.size_id = ?";
            params.push_back(q.size_id);
        }
        return db.get_connection().query(sql + " ORDER BY sc.id", params);
    });
    registry.add<CompositeCosts>({"recalculate_composite_costs", Access::needs("products_edit")},
                                 [](Database& db, const CompositeCosts& q) -> Json {
                                     orvessa::recalculate_composite_costs(db, q.product_id);
                                     return nullptr;
                                 });
    registry.add<RecipeVersionNew>({"create_product_recipe_version", Access::needs("products_add")},
                                   [](Database& db, const RecipeVersionNew& q) -> Json {
                                       return orvessa::create_product_recipe_version(db, q.product_id, q.components, q.notes,
                                                                                     q.created_by);
                                   });
    registry.add<RecipeVersions>({"get_product_recipe_versions", Access::logged_in()}, [](Database& db, const RecipeVersions& q) -> Json {
        return db.get_connection().query(
            "SELECT v.*, u.full_name AS created_by_name FROM product_recipe_versions v "
            "LEFT JOIN users u ON u.id = v.created_by WHERE v.product_id = ? ORDER BY v.version_no DESC, v.id DESC "
            "LIMIT ?",
            Json::array({q.product_id, q.limit}));
    });
    registry.add<RecipeVersionId>({"get_recipe_version_items", Access::logged_in()}, [](Database& db, const RecipeVersionId& q) -> Json {
        return db.get_connection().query(
            "SELECT i.*, c.name AS component_name, c.unit AS component_unit FROM product_recipe_version_items i "
            "LEFT JOIN products c ON c.id = i.component_product_id WHERE i.recipe_version_id = ? "
            "ORDER BY c.name, i.id",
            Json::array({q.recipe_version_id}));
    });
}

}  // namespace commerce

void recalculate_composite_costs(Database& db, int64_t product_id) {
    // Joins the caller's transaction when one is open (purchases), else is its own.
    WriteTransaction tx(db);
    std::set<int64_t> path;
    commerce::cascade(db.get_connection(), product_id, path);
    tx.commit();
}

int64_t create_product_recipe_version(Database& db, int64_t product_id, const Json& components, const Json& notes,
                                      const Json& created_by) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    auto lines = commerce::version_lines(connection, product_id, components);
    int64_t version_no = connection
                             .scalar("SELECT COALESCE(MAX(version_no), 0) + 1 FROM product_recipe_versions "
                                     "WHERE product_id = ?",
                                     Json::array({product_id}))
                             ->get<int64_t>();
    connection.execute(
        "INSERT INTO product_recipe_versions (product_id, version_no, notes, created_by) VALUES (?, ?, ?, ?)",
        Json::array({product_id, version_no, notes, commerce::positive_id(created_by) ? created_by : Json(nullptr)}));
    int64_t version_id = connection.last_insert_rowid();
    for (const auto& line : lines)
        connection.execute(
            "INSERT INTO product_recipe_version_items (recipe_version_id, component_product_id, quantity, unit_cost) "
            "VALUES (?, ?, ?, ?)",
            Json::array({version_id, line.component_id, line.quantity, line.unit_cost}));
    tx.commit();
    return version_id;
}

}  // namespace orvessa
