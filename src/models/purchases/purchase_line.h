#pragma once

#include "models/products/product.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// One tracked unit of a purchase line: the serial number and the barcode
// as typed or as stored (an entry made by the tracking dialog carries the
// same text in both).
struct PurchaseSerialEntry {
    QString serialNumber;
    QString barcode;

    QVariantMap toMap() const;
    bool operator==(const PurchaseSerialEntry &) const = default;
};

// One row of the purchase bill / order table as the user typed it. Every
// figure is read from the texts when asked, so an edit shows at once in the
// row and the bill totals. Prices include GST; amounts are not rounded (only
// their display is).
class PurchaseLine {
public:
    static inline const QString kDefaultCategory = QStringLiteral("General");

    // A blank row of the table: quantity "1", GST "0", unit "NOS".
    PurchaseLine() = default;
    // A row rebuilt from a saved bill item or order item and its product
    // (none when the item's product is gone or never existed).
    static PurchaseLine fromMap(const QVariantMap &item, const std::optional<Product> &product);

    // The readings of the texts, each trimmed first.
    // Whole digits with an optional sign; anything else counts 0 (so 2.5 does).
    qint64 quantity() const;
    // -1 for a blank or unreadable price.
    double purchaseRate() const;
    // 0 for a blank or unreadable percentage.
    double gstPercentage() const;
    std::optional<double> salePrice() const;
    std::optional<double> saleMarkupPercentage() const;
    // A sale price or markup that is typed but does not read is invalid.
    bool hasValidOptionalPrices() const;
    bool isNamed() const { return !name.trimmed().isEmpty(); }

    double taxableAmount() const;
    double gstAmount() const;
    // Each half of the GST (the two halves are the same value).
    double cgst() const;
    double sgst() const { return cgst(); }
    double total() const;

    // Markup and sale price in step, taken on the GST-inclusive price; the
    // result is written with two decimals, or nothing changes when the
    // inputs do not allow it.
    void recalculateMarkupFromSalePrice();
    void recalculateSalePriceFromMarkup();

    // Takes the product's name, unit, HSN, GST and, where blank, its prices.
    void selectProduct(const Product &chosen);
    // The typed name changed: a linked product whose name it no longer is
    // stops being linked (the row stands for a product still to be made).
    void setName(const QString &typed);
    // Drops the tracked units beyond the quantity just typed.
    void trimSerialsToQuantity();

    // The line as the purchase and order stores take it (IGST as 0; the save
    // moves the GST there for an IGST bill).
    QVariantMap toMap() const;
    // "₹" and the row total with two decimals, as the screen shows it.
    QString totalText() const;

    // A decimal number typed by the user: none for a blank, unreadable or
    // infinite text.
    static std::optional<double> readDecimal(const QString &text);
    // A stored number as a row shows it again: integers in digits, reals in
    // the shortest text that reads back (".0" on whole values); empty when
    // missing.
    static QString storedNumberText(const QVariant &value);
    // A whole number typed by the user: none unless the trimmed text is digits
    // with an optional sign.
    static std::optional<qint64> readWhole(const QString &text);

    QString unit = QStringLiteral("NOS");
    bool isNew = true;
    std::optional<Product> product;
    QString name;
    QString quantityText = QStringLiteral("1");
    QString rateText;
    QString hsnText;
    QString gstText = QStringLiteral("0");
    QString salePriceText;
    QString markupText;
    QList<PurchaseSerialEntry> serialEntries;
};

} // namespace erp
