#pragma once

#include "platform/share_service.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace erp {

// Sharing where the desktop has no share sheet: each file is saved where the
// user chooses. The subject and text have no place in a saved file and are
// not used.
class SaveAsShareService : public ShareService {
public:
    // Asks where to save one file; an empty path means the user cancelled.
    using AskSavePath = std::function<QString(const QString &suggestedName, const QString &mimeType)>;

    // The system's save dialog over parent.
    explicit SaveAsShareService(QWidget *parent = nullptr);
    explicit SaveAsShareService(AskSavePath askSavePath);

    // Asks for every path first: a cancel at any file writes nothing. Each
    // file is written whole or not at all.
    Result shareFiles(const QList<SharedFile> &files, const QString &subject, const QString &text) override;

private:
    QPointer<QWidget> m_parent;
    AskSavePath m_askSavePath;
};

} // namespace erp
