// Reading the user row into the shell's CurrentUser.
#include "ui/common/window_context.hpp"

#include <nlohmann/json.hpp>
#include "store/core/row_values.hpp"

namespace orvessa::ui {
CurrentUser CurrentUser::from_row(const Json& row) {
    CurrentUser user;
    // A missing, null or non-integer id leaves the default 0 in place and throws nothing here.
    if (auto it = row.find("id"); it != row.end() && it->is_number_integer()) user.id = it->get<int64_t>();
    user.username = text_of(row, "username");
    user.full_name = text_of(row, "full_name");
    user.role = text_of(row, "role");
    // Anything but an integer leaves the optional empty, so a user without a branch stays distinct
    // from one with branch 0.
    if (auto it = row.find("branch_id"); it != row.end() && it->is_number_integer()) user.branch_id = it->get<int64_t>();
    user.via_code = flag_of(row, "auth_via_access_code");
    return user;
}

}  // namespace orvessa::ui
