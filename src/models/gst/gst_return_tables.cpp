/*
 * Sorts a period's bills and credit notes into the GSTR-1 tables and measures their sum against
 * the 3B figures. Lines are split by rate with nil rated value set apart; registered buyers and
 * large inter-state B2C bills get rows per document, while other B2C sales merge by place of
 * supply and rate. Credit notes lower the merged and nil rows directly, but those to registered
 * buyers keep positive rows that the check subtracts. Both bills and notes must be entered before
 * the sorting, since merged rows are found by their list index. Cancelled bills count only in the
 * document series.
 */
#include "models/gst/gst_return_tables.h"

#include "models/gst/gst_line_groups.h"
#include "models/returns/return_rules.h"
#include "utils/money.h"
#include "utils/money_text.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

// Nil rated kinds in the order of table 8.
enum NilKind { InterRegistered = 0, IntraRegistered = 1, InterUnregistered = 2, IntraUnregistered = 3 };

const QString kNilDescriptions[] = {
    QStringLiteral("Inter-State supplies to registered persons"),
    QStringLiteral("Intra-State supplies to registered persons"),
    QStringLiteral("Inter-State supplies to unregistered persons"),
    QStringLiteral("Intra-State supplies to unregistered persons"),
};

int nilKind(bool registered, bool interState)
{
    if (registered)
        return interState ? InterRegistered : IntraRegistered;
    return interState ? InterUnregistered : IntraUnregistered;
}

// An unknown state on either side counts as intra-state, so missing data doesn't move a supply
// into the inter-state kinds.
bool isInterState(const QString &placeOfSupply, const QString &shopState)
{
    return !placeOfSupply.isEmpty() && !shopState.isEmpty() && placeOfSupply != shopState;
}

GstTaxTotals rounded(const GstTaxTotals &totals)
{
    GstTaxTotals paise{Money::roundPaise(totals.taxable),
                       Money::roundPaise(totals.cgst),
                       Money::roundPaise(totals.sgst),
                       Money::roundPaise(totals.igst),
                       0,
                       Money::roundPaise(totals.total)};
    paise.gst = paise.cgst + paise.sgst + paise.igst;
    return paise;
}

// A `sign` of -1 takes the part away. `gst` is rebuilt from the three heads each time, so it can't
// drift from them.
void addTo(GstTaxTotals &sum, const GstTaxTotals &part, double sign = 1)
{
    sum.taxable += sign * part.taxable;
    sum.cgst += sign * part.cgst;
    sum.sgst += sign * part.sgst;
    sum.igst += sign * part.igst;
    sum.total += sign * part.total;
    sum.gst = sum.cgst + sum.sgst + sum.igst;
}

// The taxed lines' sums per rate, in order of first appearance; the nil
// rated value apart.
struct RateSplit {
    QList<std::pair<double, GstTaxTotals>> rates;
    double nil = 0;
};

// Rates are matched by their `fixed2` text, which avoids comparing doubles for equality; a group
// keeps the rate of its first line.
RateSplit splitByRate(const GstLines &lines)
{
    RateSplit split;
    QHash<QString, qsizetype> places;
    for (const GstLine &line : lines) {
        if (GstFilingRules::isNilRated(line)) {
            split.nil += line.taxable;
            continue;
        }
        const QString key = GstFilingRules::fixed2(line.rate);
        auto found = places.constFind(key);
        if (found == places.cend()) {
            // The list size before the append is the new group's index, so the insert has to come
            // first.
            found = places.insert(key, split.rates.size());
            split.rates.append({line.rate, GstTaxTotals()});
        }
        split.rates[*found].second.add(line);
    }
    return split;
}

// A number's trailing digits as a value, for ordering within a series.
qint64 serialOf(const QString &number)
{
    // `isDigit` also accepts digits of other scripts; the test below 128 keeps the run to ASCII.
    qsizetype start = number.size();
    while (start > 0 && number.at(start - 1).isDigit() && number.at(start - 1).unicode() < 128)
        --start;
    const QStringView digits = QStringView(number).mid(start);
    // Eighteen digits fit a qint64 whatever they are. A longer run, or none, gives -1 and so sorts
    // before every number with a readable serial.
    return digits.isEmpty() || digits.size() > 18 ? -1 : digits.toLongLong();
}

// Serials are compared as numbers, so "INV-9" comes before "INV-10", which plain text order would
// reverse. Equal serials, such as "A-7" and "B-7", fall back to text.
bool numberBefore(const QString &a, const QString &b)
{
    const qint64 left = serialOf(a);
    const qint64 right = serialOf(b);
    return left != right ? left < right : a < b;
}

struct SeriesCount {
    GstDocumentSeries row;
    bool started = false;
    void add(const QString &number, bool cancelled)
    {
        // `started` is needed because an empty `first` has serial -1 and would sort before any
        // real number, leaving the lowest number unset.
        if (!started || numberBefore(number, row.first))
            row.first = number;
        if (!started || numberBefore(row.last, number))
            row.last = number;
        started = true;
        ++row.total;
        row.cancelled += cancelled ? 1 : 0;
    }
};

// The number the note was posted with, as its paper and the registers print
// it; an old note read without one keeps "RET-" and its id.
QString noteNumber(const GstReturnNote &note)
{
    return ReturnRules::noteNumber(note.noteNumber, note.id);
}

} // namespace

// Signs are taken as stored: credit note rows hold positive amounts, so a caller wanting a net
// figure has to subtract their sum.
GstTaxTotals GstReturnTables::sum(const QList<GstDocumentRateRow> &rows)
{
    GstTaxTotals totals;
    for (const GstDocumentRateRow &row : rows)
        addTo(totals, row.totals);
    return totals;
}

GstTaxTotals GstReturnTables::sum(const QList<GstB2csRow> &rows)
{
    GstTaxTotals totals;
    for (const GstB2csRow &row : rows)
        addTo(totals, row.totals);
    return totals;
}

double GstReturnTables::sum(const QList<GstNilRow> &rows)
{
    double value = 0;
    for (const GstNilRow &row : rows)
        value += row.value;
    return value;
}

QString GstReturnTableRules::stateCode(const QVariant &stored)
{
    const QString text = GstFilingRules::text(stored).trimmed();
    if (text.size() < 2 || !text.at(0).isDigit() || !text.at(1).isDigit() || text.at(0).unicode() >= 128 ||
        text.at(1).unicode() >= 128)
        return {};
    // A third digit means a longer number and not a state code: "27" and "27-X" give "27", "270"
    // gives nothing.
    if (text.size() > 2 && text.at(2).isDigit())
        return {};
    return text.left(2);
}

// The GSTIN outranks the stored place, and the shop's state is the last resort. A bare two-digit
// code doesn't count as a GSTIN. The result is empty when none of the three gives a state.
QString GstReturnTableRules::placeOfSupply(const QString &gstin, const QVariant &stored, const QString &shopState)
{
    if (const QString code = stateCode(gstin); !code.isEmpty() && gstin.size() > 2)
        return code;
    if (const QString code = stateCode(stored); !code.isEmpty())
        return code;
    return shopState;
}

// Cuts the same trailing digits that `serialOf` reads, so "A/25-0042" belongs to series "A/25-"
// with serial 42. A number made only of digits has the empty series.
QString GstReturnTableRules::series(const QString &number)
{
    qsizetype start = number.size();
    while (start > 0 && number.at(start - 1).isDigit() && number.at(start - 1).unicode() < 128)
        --start;
    return number.left(start);
}

GstReturnTables GstReturnTableRules::make(const GstBills &bills, const GstBills &cancelled, const GstLineGroups &lines,
                                          const GstReturnNotes &notes, const QString &shopState)
{
    GstReturnTables tables;
    double nil[4] = {0, 0, 0, 0};
    QHash<std::pair<QString, QString>, qsizetype> b2csPlaces;
    // Finds or adds the merged row for a place and rate. The reference points into the list and
    // may dangle after the next append, so callers use it at once.
    const auto b2csRow = [&](const QString &placeOfSupply, double rate) -> GstB2csRow & {
        const std::pair<QString, QString> key{placeOfSupply, GstFilingRules::fixed2(rate)};
        auto found = b2csPlaces.constFind(key);
        if (found == b2csPlaces.cend()) {
            found = b2csPlaces.insert(key, tables.b2cs.size());
            tables.b2cs.append({placeOfSupply, rate, GstTaxTotals()});
        }
        return tables.b2cs[*found];
    };

    for (const GstBill &bill : bills) {
        const QString place = placeOfSupply(bill.gstin, bill.placeOfSupply, shopState);
        const bool registered = !bill.gstin.isEmpty();
        const bool interState = isInterState(place, shopState);
        const RateSplit split = splitByRate(lines.of(bill.id));
        // Nil rated value is booked by kind even for a large B2C bill. A bill with nothing but nil
        // rated lines has no rates, and so gets no row in the other tables.
        nil[nilKind(registered, interState)] += split.nil;
        const double value = GstFilingRules::number(bill.grandTotal);
        // Only a place of supply the bill names makes a large B2C invoice:
        // the shop's own state, taken for want of one, is never inter-state.
        const bool large =
            !registered && interState && !stateCode(bill.placeOfSupply).isEmpty() && value > kLargeInvoice;
        for (const auto &[rate, totals] : split.rates) {
            if (!registered && !large) {
                addTo(b2csRow(place, rate).totals, totals);
                continue;
            }
            // A document with lines at 5% and 18% gives two rows, each repeating the full invoice
            // value; only the totals are split and may be added up.
            GstDocumentRateRow row{bill.gstin,
                                   GstFilingRules::text(bill.customerName),
                                   GstFilingRules::text(bill.billNumber),
                                   bill.billDate,
                                   QString(),
                                   value,
                                   place,
                                   rate,
                                   totals};
            (registered ? tables.b2b : tables.b2cl).append(row);
        }
    }

    for (const GstReturnNote &note : notes) {
        const QString gstin = GstFilingRules::normalizeGstin(note.partyGstin);
        const QString place = placeOfSupply(gstin, note.placeOfSupply, shopState);
        const bool registered = !gstin.isEmpty();
        const RateSplit split = splitByRate(note.lines);
        // Nil rated returns are taken straight off the kind's sum, which goes negative when they
        // exceed the period's sales of that kind.
        nil[nilKind(registered, isInterState(place, shopState))] -= split.nil;
        // Taken over the note's lines of every rate, nil rated ones included, because each of its
        // rows states the value of the whole note.
        const GstTaxTotals whole = GstFilingRules::taxTotals(note.lines);
        for (const auto &[rate, totals] : split.rates) {
            if (!registered) {
                // A note to an unregistered buyer has no row of its own. It lowers the merged row,
                // or starts a negative one when the period has no sales at that place and rate.
                addTo(b2csRow(place, rate).totals, totals, -1);
                continue;
            }
            tables.cdnr.append({gstin, GstFilingRules::text(note.partyName), noteNumber(note), note.returnDate,
                                GstFilingRules::text(note.sourceNumber), whole.total, place, rate, totals});
        }
    }

    // All four kinds are listed, zero or not, in the order the NilKind values index both arrays.
    for (int kind = 0; kind < 4; ++kind)
        tables.nil.append({kNilDescriptions[kind], nil[kind]});

    // Bills come newest first; the return lists documents by number.
    const auto byNumber = [](const GstDocumentRateRow &a, const GstDocumentRateRow &b) {
        return a.number != b.number && numberBefore(a.number, b.number);
    };
    // The sort is stable, so a document's rate rows, which share its number, keep the order they
    // were made in.
    for (QList<GstDocumentRateRow> *rows : {&tables.b2b, &tables.b2cl, &tables.cdnr})
        std::stable_sort(rows->begin(), rows->end(), byNumber);
    std::stable_sort(tables.b2cs.begin(), tables.b2cs.end(), [](const GstB2csRow &a, const GstB2csRow &b) {
        return a.placeOfSupply != b.placeOfSupply ? a.placeOfSupply < b.placeOfSupply : a.rate < b.rate;
    });

    // A QMap walks its keys in order, so the series come out sorted by prefix, invoices first and
    // credit notes after them.
    QMap<QString, SeriesCount> invoiceSeries;
    for (const GstBills *list : {&bills, &cancelled}) {
        for (const GstBill &bill : *list) {
            const QString number = GstFilingRules::text(bill.billNumber).trimmed();
            SeriesCount &count = invoiceSeries[series(number)];
            count.row.nature = QStringLiteral("Invoices for outward supply");
            count.row.series = series(number);
            // Cancelled bills widen the range and the total as well: INV-1 to INV-3 with INV-2
            // cancelled gives total 3, cancelled 1.
            count.add(number, list == &cancelled);
        }
    }
    for (const SeriesCount &count : std::as_const(invoiceSeries))
        tables.documents.append(count.row);
    QMap<QString, SeriesCount> noteSeries;
    for (const GstReturnNote &note : notes) {
        const QString number = noteNumber(note);
        SeriesCount &count = noteSeries[series(number)];
        count.row.nature = QStringLiteral("Credit Note");
        count.row.series = series(number);
        count.add(number, false);
    }
    for (const SeriesCount &count : std::as_const(noteSeries))
        tables.documents.append(count.row);
    return tables;
}

// Appends each returned line with its amounts negated, so one HSN summary over sales and returns
// gives net figures under the same grouping.
QList<GstHsnRow> GstReturnTableRules::netHsn(const GstLines &lines, const GstReturnNotes &notes)
{
    GstLines net = lines;
    for (const GstReturnNote &note : notes) {
        // Taken by value, so the negation leaves the note's own lines as they were.
        for (GstLine line : note.lines) {
            // Subtracting from 0.0 keeps a zero positive; a plain minus would turn it into -0.0,
            // which can print as "-0".
            line.quantity = 0.0 - line.quantity;
            line.taxable = 0.0 - line.taxable;
            line.cgst = 0.0 - line.cgst;
            line.sgst = 0.0 - line.sgst;
            line.igst = 0.0 - line.igst;
            line.total = 0.0 - line.total;
            net.append(line);
        }
    }
    return GstFilingRules::hsnSummary(net);
}

// Both sides must cover the same supplies: `outward` and `nilRated` are compared as already net of
// credit notes, since the tables' side has the notes taken off.
GstOutwardCheck GstReturnTableRules::check(const GstReturnTables &tables, const GstTaxTotals &outward, double nilRated)
{
    GstOutwardCheck check;
    // Each row as the portal takes it, each head to paise; 3B's figures
    // rounded once.
    for (const QList<GstDocumentRateRow> *rows : {&tables.b2b, &tables.b2cl}) {
        for (const GstDocumentRateRow &row : *rows)
            addTo(check.gstr1, rounded(row.totals));
    }
    for (const GstB2csRow &row : tables.b2cs)
        addTo(check.gstr1, rounded(row.totals));
    // These rows are positive, unlike the merged and nil rows, where the notes are already taken
    // off, so only they are subtracted here.
    for (const GstDocumentRateRow &row : tables.cdnr)
        addTo(check.gstr1, rounded(row.totals), -1);
    for (const GstNilRow &row : tables.nil)
        check.gstr1Nil += Money::roundPaise(row.value);
    check.gstr3b = rounded(outward);
    // Its tax as the overview's output GST: the heads' sum, rounded once.
    check.gstr3b.gst = Money::roundPaise(outward.gst);
    check.gstr3bNil = Money::roundPaise(nilRated);

    const qsizetype rows = tables.b2b.size() + tables.b2cl.size() + tables.b2cs.size() + tables.cdnr.size();
    QStringList differences;
    const auto compare = [&](const QString &what, double gstr1, double gstr3b, qsizetype roundedRows) {
        const double apart = Money::roundPaise(gstr1 - gstr3b);
        if (apart == 0)
            return;
        // One difference above 1.00 is enough to clear `agrees`, and a later match can't restore
        // it. Smaller ones are still listed in the text.
        check.agrees = check.agrees && std::fabs(apart) <= 1.0;
        // Rounding moves each row by half a paisa at most.
        const QString cause = std::fabs(apart) <= 0.005 * double(roundedRows) + Money::kTolerance
                                  ? QStringLiteral("each table row rounded to paise")
                                  : QStringLiteral("lines outside the GSTR-1 tables");
        differences.append(QStringLiteral("%1 %2 apart (%3)").arg(what, MoneyText::screen(std::fabs(apart)), cause));
    };
    compare(QStringLiteral("Taxable value"), check.gstr1.taxable, check.gstr3b.taxable, rows);
    // Three heads are rounded in each row, so the tax is allowed three times the rounding: 0.15
    // for ten rows.
    compare(QStringLiteral("Tax"), check.gstr1.gst, check.gstr3b.gst, 3 * rows);
    compare(QStringLiteral("Nil rated value"), check.gstr1Nil, check.gstr3bNil, tables.nil.size());
    check.difference = differences.join(QStringLiteral("; "));
    return check;
}

// Gives one of three answers: no difference at all, differences of at most 1.00 each, which still
// agree but are spelled out, or a real mismatch.
QString GstOutwardCheck::verdict() const
{
    if (difference.isEmpty())
        return QStringLiteral("Agree");
    return agrees ? QStringLiteral("Agree; ") + difference : QStringLiteral("Differs: ") + difference;
}

} // namespace erp
