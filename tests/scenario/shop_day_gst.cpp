// The GST working papers of the day: the filing assistant opened from the
// reports, a GSTR-2B statement imported and the sales register exported.
#include "scenario/shop_day.h"

#include "pages/gst/gst_filing_page.h"
#include "pages/reports/reports_page.h"
#include "support/find_child.h"
#include "support/scripted_file_dialogs.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest/QTest>

namespace erp::test {

namespace {

class StatementDialogs : public ScriptedFileDialogs {
public:
    std::optional<QString> openFile(const QString &, const QList<FileType> &) override { return openAnswer; }
    std::optional<QString> openAnswer;
};

} // namespace

void ShopDay::gstFilingOfTheDay()
{
    SHOP_STEP(openWorkspace(QStringLiteral("reports")));
    ReportsPage *reports = nullptr;
    ASSERT_TRUE(waitUntil([this, &reports] {
        reports = qobject_cast<ReportsPage *>(current());
        return reports && !reports->isBusy();
    }));
    QTest::mouseClick(child<QToolButton>(reports, QStringLiteral("gst-filing-button")), Qt::LeftButton);
    GstFilingPage *gst = nullptr;
    ASSERT_TRUE(waitUntil([this, &gst] {
        gst = qobject_cast<GstFilingPage *>(current());
        return gst && !gst->isLoading();
    }));
    EXPECT_TRUE(gst->errorText().isEmpty()) << gst->errorText().toStdString();
    const qint64 bills = count(QStringLiteral("SELECT COUNT(*) FROM bills"));
    const qint64 purchases = count(QStringLiteral("SELECT COUNT(*) FROM purchase_bills"));

    StatementDialogs dialogs;
    gst->setFileDialogs(&dialogs);
    auto *tabs = child<QTabBar>(gst, QStringLiteral("gst-tabs"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    const QString statement = QDir(testHome()).filePath(QStringLiteral("day-2b.csv"));
    QFile file(statement);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GSTIN of supplier,Invoice number,Taxable Value,Central Tax,State/UT Tax\n"
               "33ABCDE1234F1Z5,SUP-1,\"1,000.00\",90,90\n");
    file.close();
    dialogs.openAnswer = statement;
    QTest::mouseClick(child<QPushButton>(gst, QStringLiteral("gst-import2-b")), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("Imported 1 GSTR-2B rows."));
    // The shop bought nothing today: the one row has no purchase bill.
    EXPECT_EQ(child<QLabel>(gst, QStringLiteral("two-b-file"))->text(),
              QStringLiteral("Imported: day-2b.csv\n1 rows • 0 matched • 1 need review"));

    const QString register_ = QDir(testHome()).filePath(QStringLiteral("register.csv"));
    dialogs.answer = register_;
    QTest::mouseClick(child<QPushButton>(gst, QStringLiteral("gst-csv")), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("GST Sales CSV exported."));
    QFile written(register_);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // A byte-order mark first; the sales register up to the blank line before
    // the return's tables; every line ended.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QList<QByteArray> lines = bytes.mid(3).split('\n');
    EXPECT_EQ(lines.first(), QByteArray("Date,Invoice,Class,Customer,GSTIN,Taxable,CGST,SGST,IGST,GST Total,Invoice "
                                        "Total\r"));
    EXPECT_EQ(lines.indexOf(QByteArray("\r")) - 1, gst->view().salesRegister().size());
    gst->setFileDialogs(nullptr);
    // The assistant only reads: the file holds what it held.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), bills);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM purchase_bills")), purchases);
}

} // namespace erp::test
