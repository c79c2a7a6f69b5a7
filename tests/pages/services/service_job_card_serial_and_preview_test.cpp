/*
 * Drives the job card form's serial picker and the job card preview through their widgets, with a
 * database behind them. In the picker tests a chosen serial row travels from the dialog back to
 * the form, fills the product and serial fields, and in one case is saved with the card. A picker
 * can also be injected with setSerialPicker, which lets a test note whether it was called or
 * supply a row without a modal loop. The preview tests build pages directly from a map of card
 * fields, push them on the page stack, compare the text beside a label, and leave again through
 * the page's own buttons.
 */
#include "pages/services/job_card_form_fixture.h"

#include "pages/services/service_job_card_preview_page.h"
#include "pages/services/service_serial_list_model.h"
#include "pages/services/service_serial_picker_dialog.h"
#include "utils/row_value.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QToolButton>

namespace erp::test {
namespace {

class JobCardSerialTest : public JobCardFormTest {
protected:
    // Seeds three rows that differ in what the picker has to handle: a plain serial, a sold one
    // with a barcode, and one that has a barcode but no serial number. Insertion order matters,
    // because a later test expects the list in the reverse order.
    void addSerials()
    {
        dvr = addProduct(QStringLiteral("Hikvision DVR"), 2);
        addSerial(dvr, QStringLiteral("DVR-001"));
        sold = addSerial(dvr, QStringLiteral("DVR-002"), QStringLiteral("890100"), QStringLiteral("SOLD"));
        noSerial = addSerial(addProduct(QStringLiteral("Router"), 1), QString(), QStringLiteral("BC-555"));
    }
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // list itself. The row must be laid out and visible, or the centre of its rectangle would not
    // hit it.
    static void click(QListView *list, int row)
    {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    static QStringList titles(ServiceSerialPickerDialog &dialog)
    {
        QStringList shown;
        for (int row = 0; row < dialog.model()->rowCount(); ++row)
            shown.append(ServiceSerialListModel::title(dialog.model()->rowAt(row)));
        return shown;
    }
    qint64 dvr = 0;
    qint64 sold = 0;
    qint64 noSerial = 0;
};

TEST_F(JobCardSerialTest, WithoutSerialsThePickerDoesNotOpen)
{
    ServiceJobCardPage *form = openForm();
    bool opened = false;
    form->setSerialPicker([&](const std::optional<Row> &) {
        opened = true;
        return std::optional<Row>();
    });
    QTest::mouseClick(test::child<QToolButton>(form, "pick-serial"), Qt::LeftButton);
    EXPECT_FALSE(opened);
    EXPECT_EQ(notice(form), QStringLiteral("No product serial / barcode records found."));
}

TEST_F(JobCardSerialTest, ThePickerSearchesChoosesAndHandsTheRowBack)
{
    addSerials();
    ServiceJobCardPage *form = openForm();
    // Text already in the product field shows that choosing a serial overwrites it with the
    // serial's product name.
    type(test::child<QLineEdit>(form, "product-or-project"), QStringLiteral("typed by hand"));
    // Queued before the click because the picker runs modally: the click below does not return
    // until the dialog closes, so these steps have to run inside the dialog's own event loop. An
    // ASSERT in here leaves just the lambda, not the test.
    QTimer::singleShot(0, form, [] {
        auto *dialog = qobject_cast<ServiceSerialPickerDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->selectButton()->isEnabled());
        QAbstractItemModelTester tester(dialog->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QTest::keyClicks(dialog->searchField(), QStringLiteral("SOLD"));
        // Just DVR-002 has the status SOLD, so one row shows that the search also covers the
        // status. It also shows that sold units are still offered and can be chosen.
        ASSERT_EQ(dialog->model()->rowCount(), 1);
        EXPECT_EQ(ServiceSerialListModel::subtitle(dialog->model()->rowAt(0)),
                  QStringLiteral("Serial: DVR-002  •  Barcode: 890100\nStatus: SOLD"));
        click(dialog->list(), 0);
        EXPECT_TRUE(dialog->selectButton()->isEnabled());
        // A search that matches nothing hides the chosen row but must not drop the choice. Select
        // stays enabled and still hands back DVR-002, as the checks after the dialog confirm.
        QTest::keyClicks(dialog->searchField(), QStringLiteral("zzz"));
        EXPECT_TRUE(dialog->emptyText()->isVisibleTo(dialog));
        EXPECT_EQ(dialog->emptyText()->text(), QStringLiteral("No matching serial / barcode records found."));
        EXPECT_TRUE(dialog->selectButton()->isEnabled());
        QTest::mouseClick(dialog->selectButton(), Qt::LeftButton);
    });
    QTest::mouseClick(test::child<QToolButton>(form, "pick-serial"), Qt::LeftButton);
    ASSERT_TRUE(form->selectedSerial().has_value());
    EXPECT_EQ(RowValue::integer(*form->selectedSerial(), QStringLiteral("id")), sold);
    EXPECT_EQ(test::child<QLineEdit>(form, "product-or-project")->text(), QStringLiteral("Hikvision DVR"));
    EXPECT_EQ(test::child<QLineEdit>(form, "serial-number")->text(), QStringLiteral("DVR-002"));
    EXPECT_FALSE(test::child<QToolButton>(form, "clear-serial")->isHidden());

    // Reopened, the choice is already made.
    ServiceSerialPickerDialog again(*db, form->selectedSerial());
    EXPECT_TRUE(again.selectButton()->isEnabled());
    // The unfiltered list reads Router, DVR-002, DVR-001, so the earlier choice sits at row 1.
    EXPECT_EQ(again.list()->currentIndex().row(), 1);
    EXPECT_EQ(titles(again), (QStringList{QStringLiteral("Router"), QStringLiteral("Hikvision DVR"),
                                          QStringLiteral("Hikvision DVR")}));

    QTest::mouseClick(test::child<QToolButton>(form, "clear-serial"), Qt::LeftButton);
    EXPECT_FALSE(form->selectedSerial().has_value());
    EXPECT_TRUE(test::child<QLineEdit>(form, "serial-number")->text().isEmpty());
    // Clearing removes the link to the serial and its number, but the product name it filled in
    // stays as ordinary text.
    EXPECT_EQ(test::child<QLineEdit>(form, "product-or-project")->text(), QStringLiteral("Hikvision DVR"));
    EXPECT_TRUE(test::child<QToolButton>(form, "clear-serial")->isHidden());
}

TEST_F(JobCardSerialTest, ABarcodeFillsTheSerialFieldWhenThereIsNoSerial)
{
    addSerials();
    ServiceJobCardPage *form = openForm();
    // The dialog is never executed here: the row is chosen in code and read straight back.
    // Lower-case "bc-5" finds BC-555, so the search ignores case and accepts part of a barcode.
    // choose(0) counts within the filtered list.
    form->setSerialPicker([this](const std::optional<Row> &) {
        ServiceSerialPickerDialog dialog(*db, std::nullopt);
        QTest::keyClicks(dialog.searchField(), QStringLiteral("bc-5"));
        dialog.choose(0);
        return dialog.choice();
    });
    QTest::mouseClick(test::child<QToolButton>(form, "pick-serial"), Qt::LeftButton);
    EXPECT_EQ(test::child<QLineEdit>(form, "serial-number")->text(), QStringLiteral("BC-555"));
    EXPECT_EQ(test::child<QLineEdit>(form, "product-or-project")->text(), QStringLiteral("Router"));
    fillMinimal(form);
    // Set again after fillMinimal so that the saved product is Router whatever the helper typed.
    test::child<QLineEdit>(form, "product-or-project")->setText(QStringLiteral("Router"));
    save(form);
    ASSERT_TRUE(form->heldJobCard().has_value()) << notice(form).toStdString();
    EXPECT_EQ(RowValue::text(*form->heldJobCard(), QStringLiteral("serial_number")), QStringLiteral("BC-555"));
    // Saving a card that names a serial must not change that unit's stock status.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT status FROM product_serials WHERE id = ?"), {noSerial}).toString(),
              QStringLiteral("AVAILABLE"));
}

class JobCardPreviewTest : public JobCardFormTest {};

TEST_F(JobCardPreviewTest, ThePreviewShowsTheRecordAsItIs)
{
    struct Case {
        QVariantMap card;
        QString label;
        QString shown;
    };
    // Missing or unparsable amounts fall back to ₹0.00, while blank, null or absent text and dates
    // show a dash. Notes keep their line breaks. Dates are turned to day-month-year and lose any
    // time part, so 2026-12-26T20:41:41.195 becomes 26-12-2026.
    const QList<Case> cases{
        {{}, QStringLiteral("Estimated Amount"), QStringLiteral("₹0.00")},
        {{{QStringLiteral("estimate_amount"), QStringLiteral("1500")}},
         QStringLiteral("Estimated Amount"),
         QStringLiteral("₹1500.00")},
        {{{QStringLiteral("advance_amount"), QStringLiteral("abc")}},
         QStringLiteral("Advance Amount"),
         QStringLiteral("₹0.00")},
        {{{QStringLiteral("serial_number"), QStringLiteral("  ")}},
         QStringLiteral("Serial / IMEI"),
         QStringLiteral("-")},
        {{{QStringLiteral("customer_id"), QVariant()}}, QStringLiteral("Customer ID"), QStringLiteral("-")},
        {{{QStringLiteral("notes"), QStringLiteral("SERVICE CHECKLIST:\n- PENDING: A")}},
         QStringLiteral("Work Details"),
         QStringLiteral("SERVICE CHECKLIST:\n- PENDING: A")},
        {{{QStringLiteral("delivery_date"), QStringLiteral("2026-12-26T20:41:41.195")}},
         QStringLiteral("Expected Delivery"),
         QStringLiteral("26-12-2026")},
        {{{QStringLiteral("delivery_date"), QStringLiteral("2026-05-08")}},
         QStringLiteral("Expected Delivery"),
         QStringLiteral("08-05-2026")},
        {{}, QStringLiteral("Expected Delivery"), QStringLiteral("-")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        auto *preview = new ServiceJobCardPreviewPage(*session, c.card, stack);
        stack->push(preview);
        ASSERT_NE(preview->rowValue(c.label), nullptr);
        EXPECT_EQ(preview->rowValue(c.label)->text(), c.shown);
        EXPECT_EQ(preview->businessName()->text(), QStringLiteral("Your Business"));
        QTest::mouseClick(preview->backButton(), Qt::LeftButton);
        // The pointer is just compared, not dereferenced, since the page may be gone once it has
        // left the stack.
        EXPECT_NE(stack->top(), preview);
    }
}

TEST_F(JobCardPreviewTest, PrintOnlyPointsToTheJobCardScreen)
{
    ServiceJobCardPage *form = openForm();
    fillMinimal(form);
    save(form);
    auto *preview = new ServiceJobCardPreviewPage(*session, *form->heldJobCard(), stack);
    stack->push(preview);
    EXPECT_EQ(preview->numberLabel()->text(), QStringLiteral("JC-CCTV001"));
    EXPECT_EQ(preview->rowValue(QStringLiteral("Customer"))->text(), QStringLiteral("Meena S"));
    EXPECT_EQ(preview->closeAction()->toolTip(), QStringLiteral("Close Preview"));
    QTest::mouseClick(preview->printButton(), Qt::LeftButton);
    EXPECT_EQ(notice(preview), QStringLiteral("Use the Print / PDF buttons on the Job Card screen."));
    // Both recorded lists must stay empty: the button gives a hint and starts neither a print job
    // nor a PDF.
    EXPECT_TRUE(recorded->printed.isEmpty());
    EXPECT_TRUE(recorded->pdfs.isEmpty());
    QTest::mouseClick(preview->closeAction(), Qt::LeftButton);
    EXPECT_EQ(stack->top(), form);
}

} // namespace
} // namespace erp::test
