// The cost-centre and project operations as the store exposes them.
#include "store/dimensions/dimension_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/core/common_requests.hpp"
#include "store/core/database.hpp"
#include "store/dimensions/cost_centers.hpp"
#include "store/dimensions/projects.hpp"
#include "store/schema/named_fields.hpp"

namespace orvessa {

namespace {


const char* const kProjectParams[] = {"code",    "name",         "cost_center_id", "status",       "start_date",
                                      "end_date", "budget",      "notes",          "customer_id",  "site_code",
                                      "address", "contact_name", "contact_phone",  "city",         "region"};

const std::set<std::string> kNotSettable = {"id", "created_at"};

struct NewCostCenter {
    std::string code;
    std::string name;
    std::optional<int64_t> parent_id;
    std::optional<std::string> notes;
    bool is_active = true;
    static auto fields() {
        using R = NewCostCenter;
        return std::tuple{field("code", &R::code), field("name", &R::name), parsed("parent_id", &R::parent_id, json_id, nullptr),
                          field("notes", &R::notes, nullptr), field("is_active", &R::is_active, 1)};
    }
};

struct CostCenterList {
    bool include_inactive = false;
    static auto fields() { return std::tuple{field("include_inactive", &CostCenterList::include_inactive, false)}; }
};

struct ProjectList {
    std::optional<int64_t> cost_center_id;
    std::optional<std::string> status;
    static auto fields() {
        return std::tuple{parsed("cost_center_id", &ProjectList::cost_center_id, json_id, nullptr),
                          field("status", &ProjectList::status, nullptr)};
    }
};

struct ProjectProfitability : OptionalPeriod {
    std::optional<std::string> status;
    std::optional<int64_t> customer_id;
    static auto fields() {
        using R = ProjectProfitability;
        return std::tuple_cat(bounds(), std::tuple{field("status", &R::status, nullptr),
                                                   parsed("customer_id", &R::customer_id, json_id, nullptr)});
    }
};

// A project's own columns, named by the table's definition, after the project's id.
struct ProjectChange {
    int64_t project_id = 0;
    Json columns;
    static auto fields() {
        return std::tuple{field("project_id", &ProjectChange::project_id),
                          given_keywords(commerce::column_params("projects", kNotSettable), &ProjectChange::columns)};
    }
};

}  // namespace

void register_dimension_operations(OperationRegistry& r) {
    r.add<NewCostCenter>({"add_cost_center", Access::needs("accounting_view")}, [](Database& db, const NewCostCenter& q) -> Json {
        return add_cost_center(db, q.code, q.name, q.parent_id, q.notes, q.is_active);
    });
    r.add<CostCenterList>({"get_cost_centers", Access::needs("accounting_view")},
                          [](Database& db, const CostCenterList& q) -> Json { return get_cost_centers(db, q.include_inactive); });
    r.add<OptionalPeriod>({"get_cost_center_summary", Access::needs("accounting_view")},
                          [](Database& db, const OptionalPeriod& q) -> Json {
                              return get_cost_center_summary(db, q.start_date, q.end_date);
                          });

    // A project is added and updated by its fields' names, as the engine takes them.
    std::vector<Param> project_params;
    for (const char* name : kProjectParams)
        project_params.emplace_back(name, std::string(name) == "status" ? Json("active") : Json(nullptr));
    project_params[0] = Param("code");
    project_params[1] = Param("name");
    r.add({"add_project", project_params, Access::needs("accounting_view")}, [](Database& db, const Args& a) -> Json {
        Json fields = Json::object();
        for (const char* name : kProjectParams)
            if (!a.is_null(name)) fields[name] = a[name];
        return add_project(db, fields);
    });
    r.add<ProjectList>({"get_projects", Access::needs("accounting_view")}, [](Database& db, const ProjectList& q) -> Json {
        return get_projects(db, q.cost_center_id, q.status);
    });
    r.add<ProjectChange>({"update_project", Access::needs("accounting_view")}, [](Database& db, const ProjectChange& q) -> Json {
        return update_project(db, q.project_id, q.columns);
    });
    r.add<ProjectProfitability>({"get_project_profitability_report", Access::needs("accounting_view")},
                                [](Database& db, const ProjectProfitability& q) -> Json {
                                    return get_project_profitability_report(db, q.start_date, q.end_date, q.status,
                                                                            q.customer_id);
                                });
}

}  // namespace orvessa
