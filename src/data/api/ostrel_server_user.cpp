/*
 * Builds the signed-in user from the "user" object of a login answer, reading each value through
 * the shared JSON helpers, so how a missing or mistyped value is treated is decided there.
 */
#include "data/api/ostrel_server_user.h"

#include "models/server/ostrel_json.h"

#include <nlohmann/json.hpp>

namespace erp {

OstrelServerUser OstrelServerUser::fromJson(const nlohmann::ordered_json &user)
{
    OstrelServerUser result;
    result.id = OstrelJson::asInt(OstrelJson::at(user, "id"));
    result.username = OstrelJson::field(user, "username");
    result.fullName = OstrelJson::field(user, "full_name");
    result.role = OstrelJson::field(user, "role");
    result.branchScope = OstrelJson::field(user, "branch_scope");
    result.permissions = OstrelJson::asStringList(OstrelJson::at(user, "permissions"));
    return result;
}

} // namespace erp
