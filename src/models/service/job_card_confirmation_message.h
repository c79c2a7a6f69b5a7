#pragma once

#include <QString>
#include <QVariantMap>

namespace erp {

// The message that confirms a new job card to its customer: number, device,
// complaint, estimate, advance and balance. Pure: the saved row comes in,
// the text goes out (ending with a line feed).
class JobCardConfirmationMessage {
public:
    static QString text(const QString &businessName, const QVariantMap &jobCard);
};

} // namespace erp
