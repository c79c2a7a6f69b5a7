#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace erp {

// Hands finished files (a PDF statement, a backup) to the user's choice of
// destination: the share sheet where the system has one, a "save as"
// elsewhere.
class ShareService {
public:
    struct SharedFile {
        // The file's name as offered to the user, such as "Ledger.pdf".
        QString name;
        QString mimeType;
        // Either the bytes themselves or the path of a file that holds them.
        QByteArray data;
        QString sourcePath;
    };

    enum class Result {
        Shared,      // the files went where the user chose
        Dismissed,   // the user cancelled; nothing was written
        Unavailable, // this system offers no way to share files
    };

    virtual ~ShareService() = default;

    // Failures while writing are thrown (GeneralError with the reason).
    virtual Result shareFiles(const QList<SharedFile> &files, const QString &subject, const QString &text) = 0;

protected:
    ShareService() = default;
    ShareService(const ShareService &) = default;
    ShareService &operator=(const ShareService &) = default;
};

} // namespace erp
