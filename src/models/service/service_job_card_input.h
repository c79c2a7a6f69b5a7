#pragma once

#include <QList>
#include <QVariantMap>

namespace erp {

// The amounts, dates and times of a job card save and the quotation lines it
// copies, refused before anything is written: the job card lists, the
// dashboard and the upload read them back.
class ServiceJobCardInput {
public:
    // Throws ArgumentError naming the first estimate or balance amount, line
    // quantity, rate or total that is not finite (or a quantity above
    // 1,000,000,000), the first date that is no calendar date from 1900 to
    // 2199, or a delivery time that is no time of day. Missing and blank
    // values pass. The advance has its own sentence in the save.
    static void requireValid(const QVariantMap &values, const QList<QVariantMap> &lines);
};

} // namespace erp
