/*
 * Saves shared files to places the user picks. One pass collects a target path for each file, and
 * only when all are known does a second pass write them, in the same order. Write failures leave
 * as exceptions, while a cancelled dialog is an ordinary result.
 */
#include "widgets/save_as_share_service.h"

#include "utils/erp_error.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>

namespace erp {

namespace {

// Copying in pieces of 1 MiB avoids loading a large source file whole; 2.5 MiB takes three reads.
constexpr qint64 kCopyChunkBytes = 1 << 20;

QString askWithDialog(QWidget *parent, const QString &suggestedName, const QString &mimeType)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Drops any folder part, so "out/bill.pdf" is offered as "bill.pdf" in the documents folder.
    const QString name = QFileInfo(suggestedName).fileName();
    QStringList filters;
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    if (type.isValid() && !type.filterString().isEmpty())
        filters.append(type.filterString());
    filters.append(QStringLiteral("All files (*)"));
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"),
                                        name.isEmpty() ? documents : documents + QLatin1Char('/') + name,
                                        filters.join(QStringLiteral(";;")));
}

void writeFile(const ShareService::SharedFile &file, const QString &target)
{
    const auto fail = [&file](const QString &reason) {
        throw GeneralError(QStringLiteral("Could not save %1: %2").arg(file.name, reason));
    };
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A throw
    // before that discards the temporary file, so an existing file at the target keeps its
    // content.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        fail(out.errorString());
    if (file.sourcePath.isEmpty()) {
        if (out.write(file.data) != file.data.size())
            fail(out.errorString());
    } else {
        QFile in(file.sourcePath);
        if (!in.open(QIODevice::ReadOnly))
            fail(in.errorString());
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(kCopyChunkBytes);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                fail(in.errorString());
            if (out.write(chunk) != chunk.size())
                fail(out.errorString());
        }
    }
    if (!out.commit())
        fail(out.errorString());
}

} // namespace

SaveAsShareService::SaveAsShareService(QWidget *parent) : m_parent(parent) {}

// An empty function leaves the choice to the system dialog, opened without a parent.
SaveAsShareService::SaveAsShareService(AskSavePath askSavePath) : m_askSavePath(std::move(askSavePath)) {}

ShareService::Result SaveAsShareService::shareFiles(const QList<SharedFile> &files, const QString &subject,
                                                    const QString &text)
{
    Q_UNUSED(subject);
    Q_UNUSED(text);
    if (files.isEmpty())
        throw ArgumentError(QStringLiteral("No files to share."));
    QStringList targets;
    for (const SharedFile &file : files) {
        const QString target = m_askSavePath ? m_askSavePath(file.name, file.mimeType)
                                             : askWithDialog(m_parent.data(), file.name, file.mimeType);
        if (target.isEmpty())
            return Result::Dismissed;
        targets.append(target);
    }
    // Paths and files pair up by index. A failure on the third file stops the loop with the first
    // two already saved.
    for (qsizetype i = 0; i < files.size(); ++i)
        writeFile(files.at(i), targets.at(i));
    return Result::Shared;
}

} // namespace erp
