/*
 * Picks a state code from the customer's GSTIN or, failing that, the shop's, and formats it for
 * print; a code counts only when GstStates has a name for it.
 */
#include "models/gst/return_place_of_supply.h"

#include "models/gst/gst_filing_rules.h"
#include "models/gst/gst_states.h"

namespace erp {

namespace {

// The state of a GSTIN's first two digits, "" when unknown.
QString knownState(const QString &gstin)
{
    const QString code = GstFilingRules::normalizeGstin(gstin).left(2);
    return GstStates::name(code).isEmpty() ? QString() : code;
}

} // namespace

QString ReturnPlaceOfSupply::stateCode(const QString &recipientGstin, const QString &shopGstin)
{
    if (GstFilingRules::isValidGstin(recipientGstin)) {
        const QString code = knownState(recipientGstin);
        if (!code.isEmpty())
            return code;
    }
    // The shop's GSTIN needs no valid form here, only two leading characters that name a state.
    return knownState(shopGstin);
}

QString ReturnPlaceOfSupply::text(const QString &recipientGstin, const QString &shopGstin)
{
    const QString code = stateCode(recipientGstin, shopGstin);
    return code.isEmpty() ? QString() : GstStates::name(code) + QStringLiteral(" (") + code + QLatin1Char(')');
}

} // namespace erp
