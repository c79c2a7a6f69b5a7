#pragma once

#include "models/gst/gst_tax_set_off.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace erp {

// One month's output tax and input tax credit per head, in paise. `month` is
// year * 12 + month - 1; a row whose date reads as none falls in month -1.
struct GstMonthHeads {
    int month = 0;
    GstHeads output;
    GstHeads credit;
};

// One month's set-off: the credit brought from the month before joins the
// month's own credit, and what is left goes on to the next month.
struct GstMonthSetOff {
    int month = 0;
    GstHeads output;
    GstHeads credit;
    GstHeads broughtForward;
    GstSetOff setOff;
};

// Unused input tax credit is carried month to month, per head: each month is
// set off on its own in the law's order (`GstTaxSetOff`), with the credit the
// month before left over, from the first month of the books on.
class GstMonthlySetOff {
public:
    // The months in calendar order, the same month given twice taken as one.
    static QList<GstMonthSetOff> chain(const GstHeads &broughtForward, QList<GstMonthHeads> months);
    // What the last of the months carries forward (`broughtForward` without
    // months).
    static GstHeads carriedForward(const GstHeads &broughtForward, const QList<GstMonthHeads> &months);
    // The month of a stored date; -1 when it reads as no date.
    static int monthOf(const QVariant &date);
    static int monthOf(int year, int month) { return year * 12 + month - 1; }
    // "Apr 2026"; "No date" for month -1.
    static QString label(int month);
};

} // namespace erp
