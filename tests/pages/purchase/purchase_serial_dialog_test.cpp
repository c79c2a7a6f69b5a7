/*
 * Tests how serial numbers typed in a row's tracking dialog reach the bill's line, which input is
 * refused, and how the units of a stored bill come back. Each test starts on a new bill whose
 * first row is a Camera with quantity 3. track() makes one whole visit to the dialog, and the
 * tests then compare its answer, `openedWith`, the line's entries and the text on the row's
 * button.
 */
#include "purchase_page_fixture.h"

namespace erp::test {
namespace {

// The tracking dialog as the user meets it from a row of a new bill.
class PurchaseSerialDialogTest : public PurchasePageFixture {
protected:
    void SetUp() override
    {
        PurchasePageFixture::SetUp();
        openEditor();
        fillRow(1, QStringLiteral("Camera"), QStringLiteral("3"), QStringLiteral("100"));
    }
    // Opens the row's dialog, types the boxes (null leaves a box as it is)
    // and presses the button; answers what the dialog showed.
    QString track(const QList<QString> &boxes, const QString &button = QStringLiteral("save-tracking"))
    {
        QString shown;
        QStringList opened;
        // `shown` and `opened` are captured by reference, so the handler has to run during the
        // click below, before track returns.
        onDialog<PurchaseSerialDialog>([&](PurchaseSerialDialog *dialog) {
            for (int i = 0; i < boxes.size(); ++i) {
                auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("serial-box-%1").arg(i + 1));
                ASSERT_NE(box, nullptr);
                opened.append(box->text());
                // Only QString() is null. An empty literal is not, so it goes on to clear the box.
                if (boxes.at(i).isNull())
                    continue;
                box->setFocus();
                box->selectAll();
                // Backspace removes the selected text even when there is nothing to type
                // afterwards.
                QTest::keyClick(box, Qt::Key_Backspace);
                QTest::keyClicks(box, boxes.at(i));
            }
            // The list needs one entry per box: three strings require that serial-box-4 does not
            // exist.
            EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("serial-box-%1").arg(boxes.size() + 1)), nullptr);
            QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
            // A dialog still visible after the press has refused the input. Its message is read
            // before reject() closes it; a dialog that closed by itself leaves `shown` empty.
            if (dialog->isVisible()) {
                SnackBar *bar = SnackBar::current(dialog);
                shown = bar ? bar->text() : QString();
                dialog->reject();
            }
        });
        QTest::mouseClick(cell<QToolButton>(1, QStringLiteral("serial-tracking")), Qt::LeftButton);
        openedWith = opened;
        return shown;
    }
    QList<PurchaseSerialEntry> entries() const { return editor->lines().at(0).serialEntries; }

    QStringList openedWith;
};

// Spaces go, both around and inside: "  AB 12 " is stored as "AB12", for the serial number and the
// barcode alike. Letter case counts, so "ab" and "AB" are two different units.
TEST_F(PurchaseSerialDialogTest, SavedBoxesBecomeTheRowsUnits)
{
    EXPECT_EQ(track({QStringLiteral("  AB 12 "), QStringLiteral("ab"), QStringLiteral("AB")}), QString());
    ASSERT_EQ(entries().size(), 3);
    EXPECT_EQ(entries()[0], (PurchaseSerialEntry{QStringLiteral("AB12"), QStringLiteral("AB12")}));
    EXPECT_EQ(cell<QToolButton>(1, QStringLiteral("serial-tracking"))->text(), QStringLiteral("3/3"));

    // CANCEL after typing changes nothing.
    track({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}, QStringLiteral("cancel-tracking"));
    EXPECT_EQ(openedWith, (QStringList{QStringLiteral("AB12"), QStringLiteral("ab"), QStringLiteral("AB")}));
    EXPECT_EQ(entries()[1].serialNumber, QStringLiteral("ab"));

    // Every box cleared: the row is no longer tracked.
    EXPECT_EQ(track({QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}), QString());
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(cell<QToolButton>(1, QStringLiteral("serial-tracking"))->text(), QStringLiteral("Add"));
}

TEST_F(PurchaseSerialDialogTest, RefusalsKeepTheDialogAndTheRow)
{
    // "AB 12" turns into "AB12" before the comparison and so collides with the first box.
    EXPECT_EQ(track({QStringLiteral("AB12"), QStringLiteral("AB 12"), QStringLiteral("C")}),
              QStringLiteral("Duplicate Serial / Barcode values are not allowed in the same purchase line."));
    // One blank among filled boxes is refused, whereas all blank is accepted and ends the
    // tracking.
    EXPECT_EQ(track({QStringLiteral("A"), QStringLiteral(""), QStringLiteral("C")}),
              QStringLiteral("If tracking is enabled, every quantity row needs a Serial / Barcode value."));
    EXPECT_TRUE(entries().isEmpty());

    // A quantity of 1.5 cannot be given one box per unit. The page itself shows the message and no
    // dialog opens.
    typeInto(cell<QLineEdit>(1, QStringLiteral("quantity")), QStringLiteral("1.5"));
    QTest::mouseClick(cell<QToolButton>(1, QStringLiteral("serial-tracking")), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("Enter a valid quantity before adding serial/barcode tracking."));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PurchaseSerialDialogTest, ALoadedUnitKeepsItsStoredBarcode)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 0, 1200, 18);
    // The barcodes differ from the serial numbers here, so that a barcode overwritten with its
    // serial number would show.
    const qint64 bill = PurchaseBillSave(*db).savePurchaseBill(
        map({{"purchase_number", QStringLiteral("PUR-00001")},
             {"purchase_date", QStringLiteral("2026-03-05")},
             {"supplier_id", supplier},
             {"supplier_name", QStringLiteral("Metro Traders")},
             {"payment_mode", QStringLiteral("Cash")},
             {"grand_total", 200.0}}),
        {map({{"product_id", camera},
              {"quantity", qint64(2)},
              {"purchase_rate", 100.0},
              {"serial_entries",
               QVariantList{map({{"serial_number", QStringLiteral("S1")}, {"barcode", QStringLiteral("B1")}}),
                            map({{"serial_number", QStringLiteral("S2")}, {"barcode", QStringLiteral("B2")}})}}})});
    // The blank editor from SetUp is popped before the stored bill is opened.
    stack->pop();
    openEditor({false, std::nullopt, billRow(bill)});
    EXPECT_EQ(cell<QToolButton>(1, QStringLiteral("serial-tracking"))->text(), QStringLiteral("2/2"));
    // The first box is left untouched and keeps the pair S1 and B1. The second is retyped, so its
    // old barcode B2 is replaced along with the number, giving N2 for both.
    EXPECT_EQ(track({QString(), QStringLiteral("N2")}), QString());
    EXPECT_EQ(openedWith, (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    ASSERT_EQ(entries().size(), 2);
    EXPECT_EQ(entries()[0], (PurchaseSerialEntry{QStringLiteral("S1"), QStringLiteral("B1")}));
    EXPECT_EQ(entries()[1], (PurchaseSerialEntry{QStringLiteral("N2"), QStringLiteral("N2")}));
}

} // namespace
} // namespace erp::test
