#pragma once

#include <QList>
#include <QString>

namespace erp {

// Every numbered kind of document this program issues.
enum class DocumentSeries {
    gstBill,
    plainBill,
    receipt,
    customerRefund,
    advance,
    adjustment,
    supplierPayment,
    supplierRefund,
    supplierAdjustment,
    quotation,
    creditNote,
    debitNote,
    jobCard,
    purchase,
    purchaseOrder,
    esavai,
    xerox,
    crmLead,
    developerLead,
    developerSale,
    afterService,
    saleReturnRefund,
    purchaseReturnRefund,
    unnumberedReturn,
};

// The rules of one series, as data that DocumentNumbers
// (src/database/numbers/) reads when it issues a number. No series restarts
// per branch or per financial year: a number is prefix and sequence only.
struct DocumentSeriesRule {
    // Which stored numbers count towards the next one, and how their digits
    // are read.
    enum class Counted {
        // prefix, then digits; text after the leading digits is ignored.
        leadingDigits,
        // prefix and digits to the end only.
        onlyDigits,
        // prefix in any letter case, then the text read as a whole number (0 when not one).
        anyCaseLeadingDigits,
        // prefix and digits to the end only; digits too long for a whole number do not count.
        onlyDigitsThatFit,
        // prefix and digits to the end only; digits too long for a whole number are refused.
        onlyDigitsOrRefuse,
        // every stored number, the prefix taken out wherever it stands and the rest read as
        // a whole number (0 when not one).
        prefixAnywhere,
        // none: the sequence follows ids alone.
        none,
    };
    // What else the next number stays above besides the numbers counted.
    enum class Floor {
        none,
        // the table's largest id (of the same kind, for a series with a kind column).
        largestId,
        // the table's largest id and its AUTOINCREMENT mark, so a deleted last row's number stays used.
        largestIdAndMark,
    };
    // A kept counter beside the numbers.
    enum class Counter {
        none,
        // read as one more floor and set to the sequence issued, so a number of a
        // removed document is never issued again.
        raisedToIssued,
        // never read; set to the highest sequence in use before the one issued.
        recordsHighestInUse,
    };

    DocumentSeries series{};
    // The text before the digits ("GST-", "DEV-LEAD-"); for job cards the
    // shared prefix of categories without one of their own.
    const char *prefix = nullptr;
    // Digits at least, zero-filled.
    int width = 5;
    const char *table = nullptr;
    const char *column = nullptr;
    Counted counted = Counted::none;
    Floor floor = Floor::none;
    Counter counter = Counter::none;
    const char *counterTable = nullptr;
    const char *counterColumn = nullptr;
    // The partial index the highest number is read through, or nullptr.
    const char *index = nullptr;
    // Numbers counted apart for each value of this column (E-Sevai's bill
    // type), or nullptr.
    const char *kindColumn = nullptr;
    // The prefix follows the job card's service category.
    bool prefixByCategory = false;
    // The number is made from the document's own row id once it is stored,
    // never counted.
    bool fromOwnId = false;
};

class DocumentSeriesRules {
public:
    static const DocumentSeriesRule &of(DocumentSeries series);
    static const QList<DocumentSeries> &all();

    // prefix and the sequence zero-filled to the series' width.
    static QString format(const DocumentSeriesRule &rule, const QString &prefix, qint64 sequence);
    static QString format(DocumentSeries series, qint64 sequence);

    // "GST-" for the bill type "GST" exactly, "BILL-" for any other.
    static DocumentSeries forBillType(const QString &billType);
    // "XRX-" for the type "XEROX" in any case, "ESV-" for any other.
    static DocumentSeries forEsavaiType(const QString &billType);
};

} // namespace erp
