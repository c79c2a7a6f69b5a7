#pragma once

#include "services/update/release_source.h"

#include <QUrl>

namespace erp {

// Reads "release.json" and its signature "release.json.sig" from a folder
// address over HTTPS: no redirects, certificates verified, each answer read
// up to a small limit.
class HttpsReleaseSource : public ReleaseSource {
public:
    static constexpr qint64 kDescriptionLimit = 256 * 1024;
    static constexpr qint64 kSignatureLimit = 1024;

    // The folder's address must pass AppUpdateService::secureUrl; the
    // refusal is raised by fetch, before any connection.
    explicit HttpsReleaseSource(QString folderAddress);

    QFuture<ReleaseDocument> fetch() override;

private:
    QString m_folder;
};

} // namespace erp
