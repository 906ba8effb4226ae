// Product categories: the active list, adding, renaming and deleting one that no product uses.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_registration.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::commerce {
namespace {

std::string required_name(const std::string& given) {
    std::string name = trim_text(given);
    if (name.empty()) throw UserError("category_name_empty", "اسم الصنف مطلوب", "The category needs a name");
    return name;
}

// A category is deleted by clearing its flag: products that were archived may still name it.
bool delete_category(Database& db, int64_t category_id) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    auto name = connection.scalar("SELECT name FROM categories WHERE id = ? AND is_active = 1", Json::array({category_id}));
    if (!name) return false;
    int64_t users = connection.scalar("SELECT COUNT(*) FROM products WHERE category_id = ? AND is_active = 1",
                                      Json::array({category_id}))->get<int64_t>();
    if (users > 0) {
        std::string count = std::to_string(users);
        throw UserError("category_in_use",
                        "لا يمكن حذف الصنف '" + as_text(*name) + "' لأنه مستخدم في " + count + " منتج",
                        "The category '" + as_text(*name) + "' is used by " + count + " products and cannot be deleted");
    }
    connection.execute("UPDATE categories SET is_active = 0 WHERE id = ?", Json::array({category_id}));
    tx.commit();
    return true;
}

struct NewCategory {
    std::string name;
    Json color;
    Json parent_id;
    static auto fields() {
        return std::tuple{field("name", &NewCategory::name), field("color", &NewCategory::color, "#1976D2"),
                          field("parent_id", &NewCategory::parent_id, nullptr)};
    }
};

struct CategoryRename {
    int64_t category_id = 0;
    std::string name;
    static auto fields() {
        return std::tuple{field("category_id", &CategoryRename::category_id), field("name", &CategoryRename::name)};
    }
};

struct CategoryId {
    int64_t category_id = 0;
    static auto fields() { return std::tuple{field("category_id", &CategoryId::category_id)}; }
};

}  // namespace

void register_category_operations(OperationRegistry& registry) {
    registry.add<NoArguments>({"get_all_categories", Access::logged_in()}, [](Database& db, const NoArguments&) -> Json {
        return db.get_connection().query("SELECT * FROM categories WHERE is_active = 1 ORDER BY sort_order, id",
                                         Json::array());
    });
    registry.add<NoArguments>({"get_category_product_counts", Access::needs("products_view")}, [](Database& db, const NoArguments&) -> Json {
        return db.get_connection().query(
            "SELECT c.id, c.name, c.color, COUNT(p.id) AS product_count FROM categories c "
            "LEFT JOIN products p ON p.category_id = c.id AND p.is_active = 1 WHERE c.is_active = 1 "
            "GROUP BY c.id ORDER BY c.sort_order, c.id",
            Json::array());
    });
    registry.add<NewCategory>({"add_category", Access::needs("products_add")},
                 [](Database& db, const NewCategory& category) -> Json {
                     Connection& connection = db.get_connection();
                     WriteTransaction tx(connection);
                     connection.execute("INSERT INTO categories (name, color, parent_id) VALUES (?, ?, ?)",
                                        Json::array({category.name, category.color, category.parent_id}));
                     int64_t id = connection.last_insert_rowid();
                     tx.commit();
                     return id;
                 });
    registry.add<CategoryRename>({"rename_category", Access::needs("products_edit")},
                 [](Database& db, const CategoryRename& rename) -> Json {
                     std::string name = required_name(rename.name);
                     Connection& connection = db.get_connection();
                     WriteTransaction tx(connection);
                     int64_t changed = connection.execute("UPDATE categories SET name = ? WHERE id = ? AND is_active = 1",
                                                          Json::array({name, rename.category_id}));
                     tx.commit();
                     return changed > 0;
                 });
    registry.add<CategoryId>({"delete_category", Access::needs("products_delete")},
                 [](Database& db, const CategoryId& q) -> Json { return delete_category(db, q.category_id); });
}

}  // namespace orvessa::commerce
