// A fresh store with helpers to add employees and read their attendance.
#pragma once
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"

#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {

class HrTest : public StoreTest {
protected:
    int64_t employee(const std::string& name, double salary = 0, Json extra = Json::object()) {
        Json kwargs = {{"name", name}, {"salary", salary}};
        kwargs.update(extra);
        return call("add_employee", Json::array(), kwargs).get<int64_t>();
    }
    Json day(int64_t employee_id, const std::string& date) {
        Json rows = query("SELECT * FROM hr_attendance WHERE employee_id = ? AND date = ?", Json::array({employee_id, date}));
        return rows.empty() ? Json(nullptr) : rows[0];
    }
    int64_t count(const std::string& sql, const Json& params = Json::array()) {
        return scalar(sql, params).get<int64_t>();
    }
};

}  // namespace orvessa::testing
