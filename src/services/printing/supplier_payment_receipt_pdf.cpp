/*
 * Draws a supplier payment as a one-page receipt and saves the finished bytes under the receipt
 * number. pdf() lets A4PdfWriter supply the device and render() paint on it, working down the page
 * with a running y position: title, supplier box, table, amount, and a foot fixed to the page's
 * bottom. Heights are measured from the wrapped text, so longer values push down what follows.
 * save() is a separate step that takes the bytes, and it must be given the same payment, since the
 * file name comes from it.
 */
#include "services/printing/supplier_payment_receipt_pdf.h"

#include "models/purchases/supplier_account_rules.h"
#include "platform/user_folders.h"
#include "services/printing/a4_pdf_writer.h"
#include "services/printing/pdf_fonts.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>

namespace erp {

namespace {

// A4 in points (210 by 297 mm at 72 to the inch). The coordinates in render() are in this unit.
constexpr qreal kPageWidth = 595.28;
constexpr qreal kPageHeight = 841.89;
constexpr qreal kMargin = 32.0;
constexpr int kTextPoints = 11;

// The table row and the large closing line both take the amount from here, so they show the same
// text.
QString amountText(const QVariantMap &payment)
{
    return MoneyText::screen(Lenient::toDouble(payment.value(QStringLiteral("amount"))));
}

// Draws wrapped text in the rectangle's width from its top; answers the
// height used.
qreal drawWrapped(QPainter &painter, const QRectF &area, const QString &text, const QFont &font, int flags)
{
    painter.setFont(font);
    // The measuring rectangle is made very tall so that only the width limits the wrapping. The
    // height of the given area is ignored, which is why callers pass 0.
    const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(area.left(), area.top(), area.width(), 100000),
                                                           flags | Qt::TextWordWrap, text);
    // An empty text may measure as nothing; counting at least one line keeps the caller's position
    // moving down.
    const qreal height = std::max(bounds.height(), QFontMetricsF(font).height());
    painter.drawText(QRectF(area.left(), area.top(), area.width(), height), flags | Qt::TextWordWrap, text);
    return height;
}

} // namespace

QString SupplierPaymentReceiptPdf::fileName(const QVariantMap &payment)
{
    return SupplierAccountRules::receiptFileBase(RowValue::text(payment, QStringLiteral("receipt_number"))) +
           QStringLiteral(".pdf");
}

QList<QPair<QString, QString>> SupplierPaymentReceiptPdf::tableRows(const QVariantMap &payment,
                                                                    const QString &purchaseNumber)
{
    const QString receipt = RowValue::text(payment, QStringLiteral("receipt_number"));
    // Receipt number, date, mode and amount get a row in every case, while bill, reference and
    // notes appear only with a value. A payment with none of those three gives four rows.
    QList<QPair<QString, QString>> rows{
        {QStringLiteral("Receipt No"), receipt.isEmpty() ? QStringLiteral("Payment Receipt") : receipt},
        {QStringLiteral("Payment Date"), AppDate::displayStored(payment.value(QStringLiteral("payment_date")))},
        {QStringLiteral("Payment Mode"), RowValue::text(payment, QStringLiteral("payment_mode"))}};
    if (!purchaseNumber.isEmpty())
        rows.append({QStringLiteral("Purchase Bill"), purchaseNumber});
    const QString reference = RowValue::text(payment, QStringLiteral("reference_number"));
    if (!reference.isEmpty())
        rows.append({QStringLiteral("Reference No"), reference});
    rows.append({QStringLiteral("Amount Paid"), amountText(payment)});
    const QString notes = RowValue::text(payment, QStringLiteral("notes"));
    if (!notes.isEmpty())
        rows.append({QStringLiteral("Notes"), notes});
    return rows;
}

QByteArray SupplierPaymentReceiptPdf::pdf(const QVariantMap &payment, const QVariantMap &supplier,
                                          const QString &purchaseNumber)
{
    // The file name also serves as the name passed to the PDF writer.
    return A4PdfWriter::write(fileName(payment),
                              [&](QPagedPaintDevice &device) { render(device, payment, supplier, purchaseNumber); });
}

void SupplierPaymentReceiptPdf::render(QPagedPaintDevice &device, const QVariantMap &payment,
                                       const QVariantMap &supplier, const QString &purchaseNumber)
{
    const QFont text = PdfFonts::font(kTextPoints);
    const QFont bold = PdfFonts::font(kTextPoints, true);
    QPainter painter;
    // Painting on a device that did not open would draw nothing, so this fails loudly instead of
    // yielding an empty receipt.
    if (!painter.begin(&device))
        throw GeneralError(QStringLiteral("Could not draw the payment receipt"));
    // Maps points to device units. Taking the smaller ratio keeps the proportions and fits the
    // whole page: a device of 1190.56 by 1683.78 units gives a scale of 2, and one of the same
    // width but only 841.89 high gives 1.
    const qreal scale = std::min(device.width() / kPageWidth, device.height() / kPageHeight);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal left = kMargin;
    const qreal width = kPageWidth - 2 * kMargin;
    qreal y = kMargin;

    y += drawWrapped(painter, QRectF(left, y, width, 0), QStringLiteral("SUPPLIER PAYMENT RECEIPT"),
                     PdfFonts::font(20, true), Qt::AlignHCenter | Qt::AlignTop);
    y += 20;

    // The supplier box.
    const QString name = RowValue::text(supplier, QStringLiteral("name"));
    QStringList facts;
    // A fact without a value is dropped together with its label, so the box gets no empty line.
    const auto addFact = [&](const QString &label, const QString &value) {
        if (!value.isEmpty())
            facts.append(label + value);
    };
    addFact(QStringLiteral("Mobile: "), RowValue::text(supplier, QStringLiteral("mobile")));
    addFact(QStringLiteral("GSTIN: "), RowValue::text(supplier, QStringLiteral("gstin")));
    addFact(QStringLiteral("Branch: "), RowValue::text(payment, QStringLiteral("branch")));
    // The top is remembered because the frame can only be drawn once the texts inside have shown
    // how tall it must be.
    const qreal boxTop = y;
    const QFont nameFont = PdfFonts::font(18, true);
    qreal inner = boxTop + 14;
    inner += drawWrapped(painter, QRectF(left + 14, inner, width - 28, 0),
                         name.isEmpty() ? QStringLiteral("Supplier") : name, nameFont, Qt::AlignLeft | Qt::AlignTop);
    for (const QString &fact : std::as_const(facts))
        inner +=
            2 + drawWrapped(painter, QRectF(left + 14, inner, width - 28, 0), fact, text, Qt::AlignLeft | Qt::AlignTop);
    const qreal boxBottom = inner + 14;
    painter.setPen(QPen(Qt::black, 0.8));
    // The frame is drawn after the texts, so a filled brush would cover them.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(left, boxTop, width, boxBottom - boxTop), 6, 6);
    y = boxBottom + 18;

    // The table: label 1.4 shares, value 2.6.
    const qreal labelWidth = width * 1.4 / 4.0;
    // Taking the remainder makes both cells end exactly at the right margin: of 531.28 points the
    // label gets about 185.95 and the value about 345.33.
    const qreal valueWidth = width - labelWidth;
    for (const auto &[label, value] : tableRows(payment, purchaseNumber)) {
        // The 16 is the padding of 8 on both sides. The widths measured here must equal those
        // drawn with below, or the text could wrap into more lines than the row has room for.
        const qreal labelHeight =
            QFontMetricsF(bold).boundingRect(QRectF(0, 0, labelWidth - 16, 100000), Qt::TextWordWrap, label).height();
        const qreal valueHeight =
            QFontMetricsF(text).boundingRect(QRectF(0, 0, valueWidth - 16, 100000), Qt::TextWordWrap, value).height();
        // Both cells share the taller height so that their borders line up, and a row is at least
        // one text line plus padding high.
        const qreal height = std::max({labelHeight, valueHeight, QFontMetricsF(text).height()}) + 16;
        painter.setPen(QPen(Qt::black, 0.5));
        painter.drawRect(QRectF(left, y, labelWidth, height));
        painter.drawRect(QRectF(left + labelWidth, y, valueWidth, height));
        drawWrapped(painter, QRectF(left + 8, y + 8, labelWidth - 16, 0), label, bold, Qt::AlignLeft | Qt::AlignTop);
        drawWrapped(painter, QRectF(left + labelWidth + 8, y + 8, valueWidth - 16, 0), value, text,
                    Qt::AlignLeft | Qt::AlignTop);
        y += height;
    }
    y += 24;
    drawWrapped(painter, QRectF(left, y, width, 0), QStringLiteral("Amount Paid: ") + amountText(payment),
                PdfFonts::font(18, true), Qt::AlignRight | Qt::AlignTop);

    // The foot of the page.
    const QFont foot = PdfFonts::font(9);
    const qreal footHeight = QFontMetricsF(foot).height();
    // Counted up from the bottom edge and independent of y, so the foot stays in place however
    // long the table is. The text starts 4 points under the rule and ends 2 above the margin.
    const qreal ruleY = kPageHeight - kMargin - footHeight - 6;
    painter.setPen(QPen(Qt::black, 0.5));
    painter.drawLine(QPointF(left, ruleY), QPointF(left + width, ruleY));
    drawWrapped(painter, QRectF(left, ruleY + 4, width, 0), QStringLiteral("Generated by BRIVANE ERP"), foot,
                Qt::AlignLeft | Qt::AlignTop);
    painter.end();
}

SupplierPaymentReceiptPdf::Saved SupplierPaymentReceiptPdf::save(const QVariantMap &payment, const QByteArray &pdf)
{
    Saved saved;
    saved.fileName = fileName(payment);
    QString folder;
    // The label travels with its folder so that the caller can tell the user where the receipt
    // went. Documents is used only when Downloads is unknown or cannot be created.
    for (const auto &[label, candidate] : {std::pair{QStringLiteral("Downloads"), UserFolders::downloads()},
                                           std::pair{QStringLiteral("Documents"), UserFolders::documents()}}) {
        if (!candidate.isEmpty() && QDir().mkpath(candidate)) {
            folder = candidate;
            saved.folderLabel = label;
            break;
        }
    }
    if (folder.isEmpty())
        throw StateError(QStringLiteral("No Downloads or Documents folder is available."));
    const QDir dir(folder);
    saved.path = dir.filePath(saved.fileName);
    // The name is cleaned already; the path must still end up in the folder.
    if (QFileInfo(saved.path).absolutePath() != QFileInfo(dir.absolutePath()).absoluteFilePath())
        throw StateError(QStringLiteral("The receipt file name is not valid."));
    // QSaveFile writes to a temporary file and puts it in place on commit(), so an earlier receipt
    // of that name stays whole until the new one is complete.
    QSaveFile file(saved.path);
    if (!file.open(QIODevice::WriteOnly))
        throw GeneralError(QStringLiteral("Could not create %1: %2").arg(saved.path, file.errorString()));
    // A short write skips the commit. The exception then destroys the uncommitted QSaveFile, which
    // discards the temporary file.
    if (file.write(pdf) != pdf.size() || !file.commit())
        throw GeneralError(QStringLiteral("Could not write %1: %2").arg(saved.path, file.errorString()));
    return saved;
}

} // namespace erp
