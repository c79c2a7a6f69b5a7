/*
 * Passes the caller's source location on to the base error and takes over the matched customers,
 * so the catcher can list them without another query.
 */
#include "database/customers/customer_selection_required.h"

#include <utility>

namespace erp {

CustomerSelectionRequired::CustomerSelectionRequired(QList<Customer> matches, const std::source_location &location)
    : ErpError(QString(),
               QStringLiteral("This mobile is already in Customer Master. Select the correct existing customer and "
                              "save again."),
               location),
      m_matches(std::move(matches))
{}

} // namespace erp
