#pragma once

#include "models/sales/quotation_line.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

class Product;

// The lines of a quotation under entry and every figure worked out from
// them. Rates include GST; the GST type decides how the tax is taken out of
// them and split; one flat discount lowers the taxable amount and the grand
// total but not the GST. Figures are unrounded doubles: the page shows them
// with two decimals and saves them as they are.
class QuotationLines {
public:
    static inline const QString kCgstSgst = QStringLiteral("CGST + SGST");
    static inline const QString kIgst = QStringLiteral("IGST");
    static inline const QString kWithoutTax = QStringLiteral("WITHOUT TAX");
    static inline const QString kLabourIncomplete = QStringLiteral("Enter labour description, quantity and rate.");
    static inline const QString kLabourGstRange =
        QStringLiteral("Labour GST must be between 0 and 100, or leave it blank.");
    static inline const QString kNegativeDiscount = QStringLiteral("Discount cannot be negative.");

    // The labour entry row as typed.
    struct LabourEntry {
        QString description;
        QString quantity;
        QString rate;
        QString hsn;
        QString gst;
    };

    QuotationLines() = default;

    const QList<QuotationLine> &lines() const { return m_lines; }
    void setLines(QList<QuotationLine> lines) { m_lines = std::move(lines); }
    void clear() { m_lines.clear(); }
    bool isEmpty() const { return m_lines.isEmpty(); }

    const QString &gstType() const { return m_gstType; }
    void setGstType(const QString &gstType) { m_gstType = gstType; }
    bool withoutTax() const { return m_gstType == kWithoutTax; }

    // The discount field's text, and the discount a loaded quotation had (used
    // while the text does not read as a number, an empty text included).
    void setDiscountText(const QString &text) { m_discountText = text; }
    void setLoadedDiscount(double discount) { m_loadedDiscount = discount; }
    double loadedDiscount() const { return m_loadedDiscount; }

    // Adds the product, or grows the first product line of the same id; the
    // line's own name, unit, rate and GST stay. Answers the line's index, or
    // none for a quantity of 0 or less.
    std::optional<int> addProduct(const Product &product, qint64 quantity = 1);
    // None when the entry makes a labour line, else the sentence why not.
    static std::optional<QString> labourError(const LabourEntry &entry);
    // Appends the labour line; answers labourError's sentence instead when
    // the entry does not make one. Labour lines never merge.
    std::optional<QString> addLabour(const LabourEntry &entry);
    // Typed quantity / rate of a product line: kept when it reads as a whole
    // number above 0 / a number not below 0; true when the line changed.
    bool setQuantityText(int index, const QString &text);
    bool setRateText(int index, const QString &text);
    void setUnit(int index, const QString &unit);
    void remove(int index);

    double grossSubtotal() const;
    // The typed discount; the loaded one for a text that is not a number and
    // 0 for a negative one (refused at save time with discountError()).
    double discountAmount() const;
    std::optional<QString> discountError() const;
    double taxableAmount() const;
    double gstTotal() const;
    double grandTotal() const;
    // 0 without tax, else the largest line GST percentage.
    double gstPercentage() const;
    bool isTaxed(const QuotationLine &line) const;
    double baseOf(const QuotationLine &line) const;
    double gstOf(const QuotationLine &line) const;

    // One `quotation_items` map per line, in list order.
    QList<QVariantMap> itemMaps() const;
    // The `quotations` values of the figures: gst_type to gst_total and
    // grand_total (no number, customer, status or date).
    QVariantMap figureValues() const;

private:
    QList<QuotationLine> m_lines;
    QString m_gstType = kCgstSgst;
    QString m_discountText;
    double m_loadedDiscount = 0.0;
};

} // namespace erp
