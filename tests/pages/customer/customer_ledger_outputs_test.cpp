#include "customer_pages_fixture.h"

#include "pages/customer/customer_ledger_outputs.h"
#include "services/printing/customer_ledger_pdf.h"
#include "support/recording_url_launcher.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace erp::test {
namespace {

// The ledger's statement outputs, read back as the customer would see them:
// the PDF through pdftotext, the WhatsApp text from the link.
class CustomerLedgerOutputsTest : public CustomerPagesFixture {
protected:
    CustomerLedgerOutputs &outputs()
    {
        CustomerLedgerOutputs &out = ledger->outputs();
        out.setPrintDialogService(&printer);
        out.setFileDialogs(&files);
        out.setUrlLauncher(&launcher);
        return out;
    }
    // The text of the PDF (or of one page of it).
    QString pdfText(const QByteArray &pdf, int pageNumber = 0)
    {
        const QString path = m_dir.filePath(QStringLiteral("ledger.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        file.close();
        QStringList args{QStringLiteral("-layout")};
        if (pageNumber > 0)
            args << QStringLiteral("-f") << QString::number(pageNumber) << QStringLiteral("-l")
                 << QString::number(pageNumber);
        args << path << QStringLiteral("-");
        QProcess process;
        process.start(QStringLiteral("pdftotext"), args);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    QByteArray printedPdf()
    {
        printer.jobs.clear();
        outputs().printLedger();
        EXPECT_EQ(printer.jobs.size(), 1);
        return printer.jobs.isEmpty() ? QByteArray() : printer.jobs.first().pdf;
    }
    QStringList whatsAppLines()
    {
        launcher.opened.clear();
        QTest::mouseClick(child<QToolButton>(ledger, "ledgerWhatsApp"), Qt::LeftButton);
        if (launcher.opened.isEmpty())
            return {};
        return QUrlQuery(launcher.opened.first())
            .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
            .split(QLatin1Char('\n'));
    }

    QTemporaryDir m_dir;
    RecordingUrlLauncher launcher;
};

TEST_F(CustomerLedgerOutputsTest, FileNamesReplaceWhatAFileSystemRefuses)
{
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("A/B Traders"), QStringLiteral("A_B Traders_Ledger.pdf")},
        {QStringLiteral("   "), QStringLiteral("Customer_Ledger.pdf")},
        {QStringLiteral("/"), QStringLiteral("__Ledger.pdf")},
        {QStringLiteral(" a\\b:c*d?e\"f<g>h|i "), QStringLiteral("a_b_c_d_e_f_g_h_i_Ledger.pdf")},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(CustomerLedgerPdf::fileName(name), expected) << name.toStdString();
}

TEST_F(CustomerLedgerOutputsTest, ThePdfShowsTheCustomerTheFiguresAndEveryRow)
{
    addBill(QStringLiteral("GST-101"), 1500);
    addBill(QStringLiteral("GST-102"), 2000);
    addBill(QStringLiteral("GST-103"), 1000);
    openLedger();
    const QString text = pdfText(printedPdf());
    EXPECT_TRUE(text.contains(QStringLiteral("CUSTOMER LEDGER")));
    EXPECT_TRUE(text.contains(QStringLiteral("Outstanding Due: Rs. 4500.00 (3 bills)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("City: Tiruppur")));
    EXPECT_TRUE(text.contains(QStringLiteral("Due Filter: All Transactions")));
    EXPECT_TRUE(text.contains(QStringLiteral("CLOSING BALANCE")));
    for (const char *number : {"GST-101", "GST-102", "GST-103"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(number))) << number;
    EXPECT_TRUE(text.contains(QStringLiteral("- Customer Ledger")));

    // One bill owing; a customer without a city has no such line.
    stack->pop();
    execute(*db, QStringLiteral("UPDATE bills SET received_amount = grand_total WHERE bill_number <> 'GST-101'"));
    openLedger(customer(map({{"city", QString()}})));
    const QString one = pdfText(printedPdf());
    EXPECT_TRUE(one.contains(QStringLiteral("(1 bill)"))) << one.toStdString();
    EXPECT_FALSE(one.contains(QStringLiteral("City:")));
}

TEST_F(CustomerLedgerOutputsTest, AnAdvancePrintsNegativeAndTheTextNamesItWithoutSign)
{
    addReceipt(QVariant(), 300, QStringLiteral("Advance"), QStringLiteral("2026-09-01T10:00:00"));
    openLedger();
    const QString text = pdfText(printedPdf());
    EXPECT_TRUE(text.contains(QStringLiteral("Rs. -300.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(0 bills)")));

    const QStringList lines = whatsAppLines();
    const QString business = session->company().businessName();
    EXPECT_EQ(launcher.opened.value(0).path(), QStringLiteral("/919876543210"));
    EXPECT_EQ(lines, (QStringList{
                         business, QString(), QStringLiteral("Customer Ledger"), QStringLiteral("Customer: ravi Kumar"),
                         QStringLiteral("Mobile: 9876543210"), QStringLiteral("Financial Year: 2026-27"), QString(),
                         QStringLiteral("Opening Balance: ₹0.00"), QStringLiteral("Sales: ₹0.00"),
                         QStringLiteral("Received: ₹300.00"), QStringLiteral("Outstanding Due: ₹0.00 (0 bills)"),
                         QStringLiteral("Customer Advance: ₹300.00"), QString(),
                         QStringLiteral("Thank you for your business."), business}));
}

TEST_F(CustomerLedgerOutputsTest, AFilteredStatementKeepsTheOpeningRowAndTheFullFigures)
{
    addBill(QStringLiteral("GST-201"), 800);
    openLedger(customer(map({{"opening_balance", 500.0}})));
    ledger->setDueFilter(QStringLiteral("Due"));
    ledger->setSearch(QStringLiteral("no such bill"));
    const CustomerLedgerPdf::Statement statement = outputs().statement();
    const QList<QVariantMap> rows = CustomerLedgerPdf::statementRows(statement);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("type")).toString(), QStringLiteral("opening"));
    const QString text = pdfText(printedPdf());
    EXPECT_FALSE(text.contains(QStringLiteral("GST-201")));
    EXPECT_TRUE(text.contains(QStringLiteral("Due Filter: Due")));
    EXPECT_TRUE(text.contains(QStringLiteral("Outstanding Due: Rs. 1300.00 (1 bill)"))) << text.toStdString();
}

TEST_F(CustomerLedgerOutputsTest, ALongLedgerRepeatsTheTableHeadingOnTheNextPage)
{
    for (int i = 1; i <= 120; ++i)
        addBill(QStringLiteral("GST-%1").arg(1000 + i), 10);
    openLedger();
    const QByteArray pdf = printedPdf();
    const QString second = pdfText(pdf, 2);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(second.contains(QStringLiteral("Particulars"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("CUSTOMER LEDGER")));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("GST-1120")));
}

TEST_F(CustomerLedgerOutputsTest, NothingIsBuiltWhileTheLedgerLoadsAndASaveWritesTheFile)
{
    ledger = new CustomerLedgerPage(*session, *db, stack, customer());
    stack->push(ledger);
    ASSERT_TRUE(ledger->isLoading());
    outputs().printLedger();
    EXPECT_EQ(snack(), QStringLiteral("Please wait until ledger loads."));
    EXPECT_TRUE(printer.jobs.isEmpty());
    outputs().sendLedgerWhatsAppText();
    EXPECT_TRUE(launcher.opened.isEmpty());
    QTRY_VERIFY(!ledger->isLoading());

    const QString path = m_dir.filePath(QStringLiteral("saved.pdf"));
    files.answer = path;
    QTest::mouseClick(child<QToolButton>(ledger, "saveLedgerPdf"), Qt::LeftButton);
    EXPECT_EQ(files.lastSuggested, QStringLiteral("ravi Kumar_Ledger.pdf"));
    EXPECT_EQ(snack(), QStringLiteral("Ledger PDF saved successfully."));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfText(saved.readAll()).contains(QStringLiteral("CUSTOMER LEDGER")));

    // A cancelled dialog says nothing.
    clearSnack();
    files.answer.reset();
    QTest::mouseClick(child<QToolButton>(ledger, "saveLedgerPdf"), Qt::LeftButton);
    EXPECT_EQ(snack(), QString());
}

} // namespace
} // namespace erp::test
