/*
 * Checks a share service that saves each shared file where the user picks. It asks for the target
 * through a callback, which the fixture answers from a prepared list while logging each question.
 * A shared file brings its content either as bytes or as the path of a source file. The tests
 * cover a full save, a cancel part way and a source that cannot be read.
 */
#include "widgets/save_as_share_service.h"

#include "support/test_environment.h"
#include "utils/erp_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace erp {
namespace {

using SharedFile = ShareService::SharedFile;
using Result = ShareService::Result;

// A missing file and an empty one look the same here, so the tests compare against content that is
// not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The user answers each save dialog with the next path of a list; an empty
// path is a cancel.
class SaveAsShareServiceTest : public ::testing::Test {
protected:
    // Uses `answers` and `asked`, which are declared later; that works because the callback runs
    // only when a file is shared. Once the list is used up, each further question counts as a
    // cancel.
    SaveAsShareService service{[this](const QString &name, const QString &mimeType) {
        asked.append(name + QLatin1Char('|') + mimeType);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }};
    QString path(const QString &name) const { return test::testHome() + QLatin1Char('/') + name; }

    QStringList answers;
    QStringList asked;
};

TEST_F(SaveAsShareServiceTest, SavesBytesAndCopiesFilesWhereTheUserChose)
{
    // 3145745 bytes, 17 more than 3 MiB, so a copy made in blocks also has to carry a short last
    // one.
    const QByteArray backup(3 * 1024 * 1024 + 17, 'b');
    {
        // The inner scope closes the file, so all bytes are written out before the service reads
        // it.
        QFile source(path(QStringLiteral("backup.db")));
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        source.write(backup);
    }
    answers = {path(QStringLiteral("Ledger.pdf")), path(QStringLiteral("copy.db"))};

    const Result result = service.shareFiles(
        {SharedFile{QStringLiteral("Ledger.pdf"), QStringLiteral("application/pdf"), QByteArrayLiteral("%PDF-1.4"), {}},
         SharedFile{QStringLiteral("backup.db"),
                    QStringLiteral("application/octet-stream"),
                    {},
                    path(QStringLiteral("backup.db"))}},
        QStringLiteral("Shop Customer Ledger - Ravi"), QStringLiteral("Shop Customer Ledger - Ravi"));

    EXPECT_EQ(result, Result::Shared);
    // The dialog is offered the shared file's own name, in the order given, with no trace of the
    // source path.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Ledger.pdf|application/pdf"),
                                  QStringLiteral("backup.db|application/octet-stream")}));
    EXPECT_EQ(readAll(path(QStringLiteral("Ledger.pdf"))), QByteArrayLiteral("%PDF-1.4"));
    EXPECT_EQ(readAll(path(QStringLiteral("copy.db"))), backup);
}

TEST_F(SaveAsShareServiceTest, CancelAtAnyFileWritesNothing)
{
    // The first file already has a target when the second is cancelled. first.pdf must still not
    // exist, so the service cannot save each file as soon as its question is answered.
    answers = {path(QStringLiteral("first.pdf")), QString()};
    const Result result = service.shareFiles(
        {SharedFile{QStringLiteral("first.pdf"), QStringLiteral("application/pdf"), QByteArrayLiteral("one"), {}},
         SharedFile{QStringLiteral("second.pdf"), QStringLiteral("application/pdf"), QByteArrayLiteral("two"), {}}},
        {}, {});
    EXPECT_EQ(result, Result::Dismissed);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("first.pdf"))));
}

TEST_F(SaveAsShareServiceTest, UnreadableSourceFailsWithItsNameAndLeavesTheTargetAsItWas)
{
    {
        QFile existing(path(QStringLiteral("keep.db")));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("old");
    }
    answers = {path(QStringLiteral("keep.db"))};
    try {
        // The target exists and has been chosen, but the source does not exist. A service that
        // emptied the target before opening the source would lose "old".
        service.shareFiles({SharedFile{QStringLiteral("backup.db"),
                                       QStringLiteral("application/octet-stream"),
                                       {},
                                       path(QStringLiteral("missing.db"))}},
                           {}, {});
        FAIL() << "expected a failure";
    } catch (const GeneralError &error) {
        // The message names the shared file, backup.db, not missing.db on disk. The reason after
        // the colon is left unchecked.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Could not save backup.db: ")))
            << error.message().toStdString();
    }
    EXPECT_EQ(readAll(path(QStringLiteral("keep.db"))), QByteArrayLiteral("old"));
}

} // namespace
} // namespace erp
