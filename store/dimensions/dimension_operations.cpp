// The cost-centre and project operations as the store exposes them.
#include "store/dimensions/dimension_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/accounting/json_util.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/dimensions/cost_centers.hpp"
#include "store/dimensions/projects.hpp"
#include "store/schema/named_fields.hpp"

namespace orvessa {

namespace {

const char* const kProjectParams[] = {"code",    "name",         "cost_center_id", "status",       "start_date",
                                      "end_date", "budget",      "notes",          "customer_id",  "site_code",
                                      "address", "contact_name", "contact_phone",  "city",         "region"};

const std::set<std::string> kNotSettable = {"id", "created_at"};

}  // namespace

void register_dimension_operations(OperationRegistry& r) {
    r.add({"add_cost_center", {"code", "name", {"parent_id", nullptr}, {"notes", nullptr}, {"is_active", 1}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return add_cost_center(db, a.str("code"), a.str("name"), accounting::json_id(a["parent_id"]),
                                     a.opt_str("notes"), a.flag("is_active"));
          });
    r.add({"get_cost_centers", {{"include_inactive", false}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json { return get_cost_centers(db, a.flag("include_inactive")); });
    r.add({"get_cost_center_summary", {{"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_cost_center_summary(db, a.opt_str("start_date"), a.opt_str("end_date"));
          });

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
    r.add({"get_projects", {{"cost_center_id", nullptr}, {"status", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_projects(db, accounting::json_id(a["cost_center_id"]), a.opt_str("status"));
          });
    std::vector<Param> update_params{"project_id"};
    for (Param& param : commerce::column_params("projects", kNotSettable)) update_params.push_back(std::move(param));
    r.add({"update_project", update_params, Access::needs("accounting_view")}, [](Database& db, const Args& a) -> Json {
        return update_project(db, a.integer("project_id"), commerce::given_columns(a, "projects", kNotSettable));
    });
    r.add({"get_project_profitability_report",
           {{"start_date", nullptr}, {"end_date", nullptr}, {"status", nullptr}, {"customer_id", nullptr}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_project_profitability_report(db, a.opt_str("start_date"), a.opt_str("end_date"),
                                                      a.opt_str("status"), accounting::json_id(a["customer_id"]));
          });
}

}  // namespace orvessa
