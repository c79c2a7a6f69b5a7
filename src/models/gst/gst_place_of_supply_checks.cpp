/*
 * Compares the tax heads on each live GST bill with the state its GSTIN names, and warns when they
 * contradict each other. Bills without a GSTIN can't contradict anything; they are only counted
 * when their branch's state is unknown, and end in one closing reminder. The lines are summed per
 * bill in a single pass, put off until a bill needs it.
 */
#include "models/gst/gst_place_of_supply_checks.h"

#include "models/gst/gst_states.h"
#include "utils/money.h"

#include <QHash>

namespace erp {

namespace {

struct Heads {
    double split = 0;
    double igst = 0;
};

// Compared in paise, so a remainder too small to make a paisa in a sum of doubles raises no
// warning.
bool shows(double amount)
{
    return Money::toPaise(amount) != 0;
}

} // namespace

QList<GstIssue> GstPlaceOfSupplyChecks::issues(const GstBills &bills, const GstLines &billItems,
                                               const GstShopStates &shop)
{
    QList<GstIssue> issues;
    QHash<qint64, Heads> headsOf;
    bool headsRead = false;
    qsizetype unknownPlaces = 0;
    for (const GstBill &bill : bills) {
        if (bill.cancelled || !bill.gst)
            continue;
        const QString shopState = shop.stateOf(bill.branch);
        const QString place = GstStates::codeOfGstin(bill.gstin);
        if (place.isEmpty()) {
            // A B2C supply is made in the shop's state, when that is known.
            if (shopState.isEmpty())
                ++unknownPlaces;
            continue;
        }
        if (shopState.isEmpty())
            continue;
        // Filled once for all bills, at the first one with both states known; a period of B2C
        // bills alone skips the pass.
        if (!headsRead) {
            headsRead = true;
            for (const GstLine &line : billItems) {
                Heads &heads = headsOf[line.parentId];
                heads.split += line.cgst + line.sgst;
                heads.igst += line.igst;
            }
        }
        // A bill without lines gets zero sums here, and so no warning.
        const Heads heads = headsOf.value(bill.id);
        const bool interState = place != shopState;
        const QString reference = bill.billNumber.isNull() ? QString() : bill.billNumber.toString();
        const QString placeText = GstStates::label(place);
        // Only the wrong head is tested: with place "29" and shop "27", any CGST or SGST warns,
        // even if the bill carries IGST too.
        if (interState && shows(heads.split))
            issues.append({GstFilingRules::kWarning, kHeadsType, reference,
                           QStringLiteral("Place of supply %1 is another state: the tax is IGST, not CGST + SGST.")
                               .arg(placeText)});
        else if (!interState && shows(heads.igst))
            issues.append({GstFilingRules::kWarning, kHeadsType, reference,
                           QStringLiteral("Place of supply %1 is the shop's own state: the tax is CGST + SGST, not "
                                          "IGST.")
                               .arg(placeText)});
    }
    // One issue carries the count, however many bills it stands for.
    if (unknownPlaces > 0)
        issues.append({GstFilingRules::kInfo, kReviewType, QStringLiteral("Manual check"),
                       QStringLiteral("%1 B2C invoice(s) have no known place of supply: their branch has no GSTIN. "
                                      "Review interstate supplies/IGST before filing.")
                           .arg(unknownPlaces)});
    return issues;
}

} // namespace erp
