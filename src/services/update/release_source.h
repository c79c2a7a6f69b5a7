#pragma once

#include <QByteArray>
#include <QFuture>

namespace erp {

// A release description as a source hands it over: its exact bytes and the
// bytes of its detached signature (empty when the source has none). Nothing
// in it is trusted before the signature is checked.
struct ReleaseDocument {
    QByteArray description;
    QByteArray signature;
};

// Where the update check reads the newest release description from.
class ReleaseSource {
public:
    virtual ~ReleaseSource() = default;
    virtual QFuture<ReleaseDocument> fetch() = 0;
};

} // namespace erp
