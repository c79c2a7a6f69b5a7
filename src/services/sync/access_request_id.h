#pragma once

#include <QByteArray>
#include <QString>

namespace erp {

// The request id of a company access change (phone or staff): a fresh
// random UUID of version 4, lower case, 36 characters. The server keeps one
// outcome per id, so a repeat of the same request is harmless.
QString newAccessRequestId();

// The same text for 16 given bytes (the version and variant bits set);
// throws ArgumentError for another count.
QString accessRequestIdFromBytes(QByteArray bytes);

} // namespace erp
