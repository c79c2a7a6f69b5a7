#pragma once

#include "models/gst/gst_filing_rows.h"
#include "models/gst/gst_filing_rules.h"
#include "models/gst/gst_shop_states.h"

#include <QList>

namespace erp {

// The filing checks of the place of supply: a B2B invoice whose lines carry
// heads the state of its GSTIN contradicts (IGST within the shop's state, or
// CGST + SGST to another state) is a WARNING; the review reminder stays only
// while a B2C invoice of the period has no known place of supply (its branch
// has no GSTIN to give the shop's state).
class GstPlaceOfSupplyChecks {
public:
    static inline const QString kHeadsType = QStringLiteral("Tax heads against place of supply");
    static inline const QString kReviewType = QStringLiteral("Place of supply review");

    static QList<GstIssue> issues(const GstBills &bills, const GstLines &billItems, const GstShopStates &shop);
};

} // namespace erp
