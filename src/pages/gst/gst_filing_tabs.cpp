/*
 * Builds the contents of the filing page's tabs as Qt widgets from the derived values of a
 * GstFilingView. A builder asks the view for its figures or rows, turns them into text with the
 * small helpers at the top, and returns a widget for the given parent. The long registers and
 * return tables hand over a row count and a function that makes one row by its index, so rows are
 * formatted only when asked for. Nothing is kept here between calls: a widget shows the values
 * taken when it was built, so new data or a new filter needs a new build. As these are widgets,
 * the builders must run on the window's thread.
 */
#include "pages/gst/gst_filing_tabs.h"

#include "models/gst/gst_filing_view.h"
#include "pages/gst/gst_card_list.h"
#include "services/printing/gst_filing_papers.h"
#include "services/printing/gst_return_papers.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "widgets/material_icons.h"
#include "widgets/reports/gst_report_table.h"
#include "widgets/reports/report_cells.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace erp {

namespace {

QString textOf(const QVariant &value)
{
    return GstFilingRules::text(value);
}

// Used on the compact cards, where an empty GSTIN or invoice number would leave its label with
// nothing after it. Table cells use textOf() alone and stay blank, as the column header already
// names them.
QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// For rates and quantities; amounts of money go through GstFilingTabs::money() instead.
QString fixed(double value)
{
    return GstFilingRules::fixed2(value);
}

// The "QFrame#name" selector limits the style to the one frame with that object name, so `name`
// must be the frame's own. HexArgb keeps the tint's transparency, which the plain QColor::name()
// drops: an alpha of 0.08 comes out as "#14" before the six colour digits.
QString tintStyle(const QString &name, const QColor &tint, ThemeColor border)
{
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(name, tint.name(QColor::HexArgb), ThemePalette::css(border))
        .arg(ThemePalette::kCardRadius);
}

// Returns the frame and hands its layout back through `body`, which must not be null, for the
// caller to fill. The caller still has to put the frame into a layout of its own. An empty title
// leaves the heading out.
QFrame *card(const QString &name, const QString &title, QWidget *parent, QVBoxLayout **body)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(ThemePalette::cardStyle(name));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                               ThemePalette::kSpaceMedium);
    layout->setSpacing(ThemePalette::kSpaceSmall);
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, frame);
        heading->setObjectName(QStringLiteral("card-title"));
        ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
        heading->setStyleSheet(QStringLiteral("border: none;"));
        layout->addWidget(heading);
    }
    *body = layout;
    return frame;
}

// A label on the left and its value on the right ("summaryValue", with the
// label in the property "summaryLabel").
void summaryLine(QVBoxLayout *body, const QString &label, const QString &value, bool bold)
{
    // The two labels are made without a parent; addLayout() at the end gives them to the widget
    // that `body` is installed on. So `body` must already belong to a widget, as the layouts from
    // card() do.
    auto *row = new QHBoxLayout;
    auto *name = new QLabel(label);
    name->setStyleSheet(QStringLiteral("border: none;"));
    auto *figure = new QLabel(value);
    figure->setObjectName(QStringLiteral("summary-value"));
    // The figures all share one object name, so this property is what tells one line from another
    // when a figure is looked up.
    figure->setProperty("summaryLabel", label);
    figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figure->setStyleSheet(QStringLiteral("border: none; font-weight: %1;").arg(bold ? 700 : 500));
    // A second setStyleSheet() replaces the first one whole, so "border: none" has to be repeated
    // beside the weight.
    if (bold)
        name->setStyleSheet(QStringLiteral("border: none; font-weight: 700;"));
    row->addWidget(name, 1);
    row->addWidget(figure);
    body->addLayout(row);
}

// A checklist row ("checkRow", with "checkTitle" and "passed").
void checkRow(QVBoxLayout *body, const QString &title, bool passed, const QString &detail)
{
    // Has no parent until body->addWidget() takes it over at the end.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("check-row"));
    row->setProperty("checkTitle", title);
    row->setProperty("passed", passed);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The colour and the sign both follow `passed` alone; the detail text never changes them.
    const ThemeColor color = passed ? ThemeColor::Success : ThemeColor::Alert;
    auto *sign =
        MaterialIcons::label(passed ? QStringLiteral("check_circle") : QStringLiteral("warning"),
                             ThemePalette::color(color), 22, passed ? QStringLiteral("✓") : QStringLiteral("!"), row);
    sign->setStyleSheet(QStringLiteral("border: none;"));
    layout->addWidget(sign, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *heading = new QLabel(title, row);
    heading->setStyleSheet(QStringLiteral("border: none; font-weight: 600;"));
    auto *line = new QLabel(detail, row);
    line->setObjectName(QStringLiteral("check-detail"));
    line->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary) + QStringLiteral(" border: none;"));
    texts->addWidget(heading);
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    body->addWidget(row);
}

// Wraps a tab's content so that it scrolls. The area takes ownership of `content`, and the caller
// gets the area, not the content, to place.
QWidget *scrolling(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    // Lets the content follow the width of the view; without it the content would keep its own
    // size when the window is resized.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

// "gst-table-b2b-4" from "gst-table-B2B (4)".
QString kebab(const QString &name)
{
    // Letters and digits are kept in lower case, and a run of other characters becomes one hyphen.
    // In "B2B (4)" the space adds a hyphen, the "(" adds none as one is already there, and the
    // hyphen from ")" is cut off at the end, giving "b2b-4". A hyphen at the start would stay.
    QString out;
    for (const QChar c : name.toLower()) {
        if (c.isLetterOrNumber())
            out += c;
        else if (!out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out;
}

// The message shown in place of a list when a tab has nothing to list.
QLabel *centred(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("gst-empty"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    return label;
}

} // namespace

// The one formatter for the amounts written as text in these tabs, so they look alike. The metric
// cards of overview() are given the bare number instead.
QString GstFilingTabs::money(const QVariant &amount)
{
    return ReportCells::money(amount);
}

QWidget *GstFilingTabs::overview(GstFilingView &view, bool compact, QWidget *parent)
{
    // Taken once and read by the cards below, so the output tax shown under GSTR-1 and under
    // GSTR-3B comes from the same values and cannot differ.
    const GstOverviewFigures figures = view.overview();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("gst-overview"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceMedium);
    column->setSpacing(ThemePalette::kSpaceMedium);

    struct Metric {
        QString label;
        QString icon;
        double amount;
        ThemeColor color;
    };
    const Metric metrics[] = {
        {QStringLiteral("GSTR-1 Taxable Sales"), QStringLiteral("receipt_long"), figures.output.taxable,
         ThemeColor::Primary},
        {QStringLiteral("Output GST"), QStringLiteral("account_balance"), figures.output.gst, ThemeColor::Primary},
        {QStringLiteral("Potential ITC"), QStringLiteral("savings"), view.potentialItc(), ThemeColor::Success},
        {QStringLiteral("Estimated Net GST"), QStringLiteral("payments"), figures.netGst, ThemeColor::Alert},
    };
    QList<QFrame *> cards;
    for (const Metric &metric : metrics) {
        ReportCells::MetricOptions options;
        options.color = metric.color;
        options.icon = metric.icon;
        QFrame *frame = ReportCells::metric(metric.label, metric.amount, options, content);
        // On a narrow page the cards stand one under another. Lifting the width limits lets each
        // fill the column; QWIDGETSIZE_MAX is Qt's value for "no maximum".
        if (compact) {
            frame->setMinimumWidth(0);
            frame->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        cards.append(frame);
    }
    if (compact) {
        for (QFrame *frame : cards)
            column->addWidget(frame);
    } else {
        column->addWidget(ReportCells::wrapMetrics(cards, content));
    }

    // Each call of card() below points this at the new card's layout, so a summaryLine() lands in
    // the card made last. Moving a line past the next card() call moves it into that other card.
    QVBoxLayout *body = nullptr;
    column->addWidget(
        card(QStringLiteral("gstr1-summary"), QStringLiteral("GSTR-1 Preparation Summary"), content, &body));
    // The count and the amount share one value text: 12 invoices read "12 • <amount> taxable".
    summaryLine(body, QStringLiteral("B2B invoices"),
                QStringLiteral("%1 • %2 taxable").arg(figures.b2bCount).arg(money(view.b2bTaxable())), false);
    summaryLine(body, QStringLiteral("B2C invoices"),
                QStringLiteral("%1 • %2 taxable").arg(figures.b2cCount).arg(money(view.b2cTaxable())), false);
    summaryLine(body, QStringLiteral("Nil rated / exempt"), money(figures.nilRated), false);
    summaryLine(body, QStringLiteral("CGST"), money(figures.output.cgst), false);
    summaryLine(body, QStringLiteral("SGST"), money(figures.output.sgst), false);
    summaryLine(body, QStringLiteral("IGST"), money(figures.output.igst), false);
    summaryLine(body, QStringLiteral("Cancelled invoices excluded"),
                QString::number(view.cancelledPeriodBills().size()), false);
    // Fixed text, the same for every period; no figure is read for it.
    summaryLine(body, QStringLiteral("Advance / refund settlements"),
                QStringLiteral("Payment-only; no duplicate GST turnover"), false);
    summaryLine(body, QStringLiteral("Zero-tax / Nil / Exempt item rows"), QString::number(view.zeroTaxLineCount()),
                false);

    column->addWidget(
        card(QStringLiteral("gstr3b-summary"), QStringLiteral("GSTR-3B Preparation Summary"), content, &body));
    summaryLine(body, QStringLiteral("Output CGST"), money(figures.output.cgst), false);
    summaryLine(body, QStringLiteral("Output SGST"), money(figures.output.sgst), false);
    summaryLine(body, QStringLiteral("Output IGST"), money(figures.output.igst), false);
    summaryLine(body, QStringLiteral("Potential ITC CGST"), money(figures.itcCgst), false);
    summaryLine(body, QStringLiteral("Potential ITC SGST"), money(figures.itcSgst), false);
    summaryLine(body, QStringLiteral("Potential ITC IGST"), money(figures.itcIgst), false);
    summaryLine(body, QStringLiteral("CGST credit brought forward"), money(figures.cgstBroughtForward), false);
    summaryLine(body, QStringLiteral("SGST credit brought forward"), money(figures.sgstBroughtForward), false);
    summaryLine(body, QStringLiteral("IGST credit brought forward"), money(figures.igstBroughtForward), false);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    body->addWidget(divider);
    // A period of several months is set off month by month; the payable
    // below is their sum.
    if (figures.months.size() > 1) {
        // With one month these lines would only repeat the payable below, so they start at two
        // months: a quarter gets three of them, in the order of figures.months.
        for (const GstMonthSetOff &month : figures.months) {
            // The set-off is held in paise, unlike the other figures of this card, so each head
            // goes through Money::fromPaise() before it is formatted: 123450 paise is 1234.50
            // rupees. Leaving that out would show amounts a hundred times too large.
            const GstHeads &due = month.setOff.payable;
            summaryLine(body, GstMonthlySetOff::label(month.month) + QStringLiteral(" payable"),
                        QStringLiteral("CGST %1 • SGST %2 • IGST %3")
                            .arg(money(Money::fromPaise(due.cgst)), money(Money::fromPaise(due.sgst)),
                                 money(Money::fromPaise(due.igst))),
                        false);
        }
    }
    // The payable lines are bold as the result of the card; the credit carried forward follows in
    // normal weight.
    summaryLine(body, QStringLiteral("Estimated CGST payable"), money(figures.cgstPayable), true);
    summaryLine(body, QStringLiteral("Estimated SGST payable"), money(figures.sgstPayable), true);
    summaryLine(body, QStringLiteral("Estimated IGST payable"), money(figures.igstPayable), true);
    summaryLine(body, QStringLiteral("CGST credit carried forward"), money(figures.cgstCarried), false);
    summaryLine(body, QStringLiteral("SGST credit carried forward"), money(figures.sgstCarried), false);
    summaryLine(body, QStringLiteral("IGST credit carried forward"), money(figures.igstCarried), false);

    // GSTR-1's tables summed as the return reads them, against 3B.
    const GstOutwardCheck outward = view.outwardCheck();
    column->addWidget(card(QStringLiteral("gst-outward-check"), QStringLiteral("GSTR-1 and GSTR-3B"), content, &body));
    // The lines come in pairs, GSTR-1 first and GSTR-3B second, for taxable value, tax and nil
    // rated or exempt supplies, so a difference can be found by eye. The verdict in bold closes
    // the card and comes from the view, not from a comparison made here.
    summaryLine(body, QStringLiteral("GSTR-1 taxable (B2B + B2C + B2CL − credit notes)"), money(outward.gstr1.taxable),
                false);
    summaryLine(body, QStringLiteral("GSTR-3B 3.1(a) taxable"), money(outward.gstr3b.taxable), false);
    summaryLine(body, QStringLiteral("GSTR-1 tax"), money(outward.gstr1.gst), false);
    summaryLine(body, QStringLiteral("GSTR-3B 3.1(a) tax"), money(outward.gstr3b.gst), false);
    summaryLine(body, QStringLiteral("GSTR-1 nil rated / exempt (table 8)"), money(outward.gstr1Nil), false);
    summaryLine(body, QStringLiteral("GSTR-3B 3.1(c)"), money(outward.gstr3bNil), false);
    summaryLine(body, QStringLiteral("GSTR-1 against GSTR-3B"), outward.verdict(), true);

    const QString checklistName = QStringLiteral("gst-checklist");
    // Kept in a variable, unlike the cards above, because its property and tint are set before it
    // joins the column further down.
    QFrame *checklist = card(checklistName, QStringLiteral("GST Filing Checklist"), content, &body);
    // Errors alone block. With 0 errors and 5 warnings the card stays green and the warnings are
    // only counted in its text.
    const bool blocked = figures.errors > 0;
    checklist->setProperty("hasErrors", blocked);
    QColor tint = ThemePalette::color(blocked ? ThemeColor::Danger : ThemeColor::Success);
    tint.setAlphaF(0.08);
    // Replaces the style card() gave the frame. The selector works only while `checklistName` is
    // also the frame's object name, so both use the same variable.
    checklist->setStyleSheet(tintStyle(checklistName, tint, ThemeColor::Border));
    // Judged by the rows and not by the file name, so a statement without rows counts as not
    // imported.
    const bool imported = !view.twoBRows().isEmpty();
    // This row and the next are passed as true whatever the count, so an empty period shows a tick
    // with "0 invoices". They state how much was loaded and test nothing.
    checkRow(body, QStringLiteral("GST sales register loaded"), true,
             QStringLiteral("%1 invoices").arg(view.periodBills().size()));
    checkRow(body, QStringLiteral("Purchase / ITC register loaded"), true,
             QStringLiteral("%1 purchase bills").arg(view.periodPurchases().size()));
    checkRow(body, QStringLiteral("No blocking GST validation errors"), figures.errors == 0,
             QStringLiteral("%1 error(s), %2 warning(s)").arg(figures.errors).arg(figures.warnings));
    checkRow(body, QStringLiteral("HSN/SAC complete for taxed sales"), figures.hsnComplete,
             QStringLiteral("%1 HSN/rate groups").arg(view.hsnRows().size()));
    // Passes once a statement is imported, even with rows left to check: "40 matched • 3 need
    // review" still gets the tick.
    checkRow(body, QStringLiteral("GSTR-2B reconciliation imported"), imported,
             imported ? QStringLiteral("%1 matched • %2 need review").arg(figures.matched).arg(figures.needReview)
                      : QStringLiteral("Import CSV/XLSX in the GSTR-2B tab"));
    auto *note = new QLabel(QStringLiteral("Manual review still required: Place of supply/state is not stored as a "
                                           "dedicated ERP field. Review interstate supplies and IGST before filing."));
    note->setObjectName(QStringLiteral("checklist-note"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("border: none; font-style: italic;"));
    body->addWidget(note);
    column->addWidget(checklist);

    // One variable for the object name and the style selector, which have to be equal for the
    // style to apply.
    const QString aboutName = QStringLiteral("gstAbout");
    auto *about = new QFrame(content);
    about->setObjectName(aboutName);
    about->setStyleSheet(ThemePalette::cardStyle(aboutName, ThemeColor::InfoTint, ThemeColor::InfoBorder));
    auto *aboutLayout = new QVBoxLayout(about);
    auto *aboutText = new QLabel(
        QStringLiteral("This module prepares GST working papers and reconciliation from BRIVANE ZURI ERP data. It does "
                       "not log in to or file returns on the GST Portal. Final eligibility, place-of-supply, "
                       "reverse-charge and return filing should be reviewed before submission."),
        about);
    aboutText->setWordWrap(true);
    aboutText->setStyleSheet(QStringLiteral("border: none;"));
    aboutLayout->addWidget(aboutText);
    column->addWidget(about);
    // Takes up the spare height when the window is taller than the content, so the cards stay
    // together at the top.
    column->addStretch();
    return scrolling(content, parent);
}

// `compact` changes only the register, which then becomes cards; the GSTR-1 tables stay grids at
// any width.
QWidget *GstFilingTabs::salesTab(GstFilingView &view, bool compact, QWidget *parent)
{
    // The register first, then each GSTR-1 table on a tab of its own (the
    // HSN summary has the page's HSN tab).
    auto *sections = new QTabWidget(parent);
    sections->setObjectName(QStringLiteral("gst-gstr1-sections"));
    sections->setDocumentMode(true);
    sections->addTab(salesRegisterTab(view, compact, sections), QStringLiteral("Register"));
    const QList<GstPaperTable> tables = GstReturnPapers::tables(view.returnTables(), {});
    for (const GstPaperTable &table : tables) {
        // Matched by the exact sheet name. If the name given by GstReturnPapers changes, this must
        // change with it, or the HSN table appears here as well as on its own tab.
        if (table.sheet == QLatin1String("HSN Summary"))
            continue;
        // A year's B2B table is tens of thousands of rows: each page's are
        // made as it is shown.
        const auto shared = std::make_shared<const GstPaperTable>(table);
        // Runs long after this method has returned and `tables` is gone, so it holds the table
        // through a shared pointer. Copies of the function then share one table and do not copy
        // its rows.
        const auto shown = [shared](int index) {
            const GstPaperTable &paper = *shared;
            // The totals are one extra row after the last: with 3 rows, indexes 0 to 2 are data
            // and index 3 is the totals.
            const bool totals = index == paper.rows.size();
            const QVariantList &row = totals ? paper.totals : paper.rows.at(index);
            QVariantList texts;
            for (qsizetype i = 0; i < row.size(); ++i) {
                const QVariant &cell = row.at(i);
                // The order of these tests matters. The date column is read as a date only in data
                // rows, as the totals row need not hold one there. A double from column
                // `firstAmount` on is money, and one before it is a plain number: with firstAmount
                // 5, column 4 is plain and column 5 is money. Whole numbers are not doubles and
                // are shown as text.
                if (!totals && i == paper.dateColumn)
                    texts.append(AppDate::format(cell));
                else if (cell.typeId() == QMetaType::Double)
                    texts.append(i >= paper.firstAmount ? money(cell) : fixed(cell.toDouble()));
                else
                    texts.append(textOf(cell));
            }
            return texts;
        };
        // Must agree with the row function above: the extra row is counted only when the table has
        // totals, otherwise the function would be asked for a row that does not exist.
        const int count = static_cast<int>(table.rows.size() + (table.totals.isEmpty() ? 0 : 1));
        auto *grid = new GstReportTable(table.header, count, shown, sections);
        grid->setObjectName(kebab(QStringLiteral("gst-table-") + table.sheet));
        // The tab itself carries only the short sheet name; the full title is found here.
        grid->setToolTip(table.title);
        sections->addTab(grid, table.sheet);
    }
    return sections;
}

QWidget *GstFilingTabs::salesRegisterTab(GstFilingView &view, bool compact, QWidget *parent)
{
    // The row functions below capture this by value. They are called after the method has
    // returned, so a reference to it would dangle.
    const GstSalesRegister rows = view.salesRegister();
    if (compact) {
        return new GstCardList(
            static_cast<int>(rows.size()),
            [rows](int index) -> GstCard {
                const GstSaleEntry &row = rows.at(index);
                // A card is filled by position: heading, detail lines, figure, colour, icon. The
                // two empty braces at the end leave this card without a colour or an icon of its
                // own.
                return {textOf(row.bill.billNumber) + QStringLiteral(" • ") + row.supplyClass,
                        {AppDate::format(row.bill.billDate) + QStringLiteral(" • ") + textOf(row.bill.customerName),
                         QStringLiteral("GSTIN: ") + orDash(textOf(row.bill.customerGst)),
                         QStringLiteral("Taxable ") + money(row.totals.taxable) + QStringLiteral(" • GST ") +
                             money(row.totals.gst)},
                        money(row.bill.grandTotal),
                        {},
                        {}};
            },
            parent);
    }
    // A year is some 40,000 invoices: each page's rows are made as it is shown.
    const auto cells = [rows](int index) -> QVariantList {
        // The ten values must stand in the order of the ten headers below; they are matched by
        // position only.
        const GstSaleEntry &row = rows.at(index);
        return {AppDate::format(row.bill.billDate),
                textOf(row.bill.billNumber),
                row.supplyClass,
                textOf(row.bill.customerName),
                textOf(row.bill.customerGst),
                money(row.totals.taxable),
                money(row.totals.cgst),
                money(row.totals.sgst),
                money(row.totals.igst),
                money(row.bill.grandTotal)};
    };
    auto *table = new GstReportTable({QStringLiteral("Date"), QStringLiteral("Invoice"), QStringLiteral("Class"),
                                      QStringLiteral("Customer"), QStringLiteral("GSTIN"), QStringLiteral("Taxable"),
                                      QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"),
                                      QStringLiteral("Invoice Total")},
                                     static_cast<int>(rows.size()), cells, parent);
    table->setObjectName(QStringLiteral("gst-sales-table"));
    return table;
}

QWidget *GstFilingTabs::purchaseTab(GstFilingView &view, bool compact, QWidget *parent)
{
    // Captured by value in both row functions, as in salesRegisterTab(), since they outlive this
    // call.
    const GstPurchaseRegister rows = view.purchaseRegister();
    if (compact) {
        return new GstCardList(
            static_cast<int>(rows.size()),
            [rows](int index) -> GstCard {
                const GstPurchaseEntry &row = rows.at(index);
                const GstPurchase &purchase = row.purchase;
                // The figure on the card is the potential credit, not the bill's total. Its colour
                // follows it: anything above zero is green, and a bill that gives no credit gets
                // the alert colour, with the reason left to `itcStatus`.
                const bool credit = row.potentialItc > 0;
                return {textOf(purchase.purchaseNumber) + QStringLiteral(" • ") + textOf(purchase.supplierName),
                        {AppDate::format(purchase.purchaseDate) + QStringLiteral(" • GSTIN ") +
                             orDash(textOf(purchase.supplierGstin)),
                         QStringLiteral("Supplier Inv: ") + orDash(textOf(purchase.supplierInvoiceNumber)),
                         QStringLiteral("Taxable ") + money(row.totals.taxable) + QStringLiteral(" • GST ") +
                             money(row.totals.gst),
                         row.itcStatus},
                        money(row.potentialItc),
                        ThemePalette::color(credit ? ThemeColor::Success : ThemeColor::Alert),
                        {}};
            },
            parent);
    }
    const auto cells = [rows](int index) -> QVariantList {
        // Eleven values, matched to the eleven headers below by position.
        const GstPurchaseEntry &row = rows.at(index);
        const GstPurchase &purchase = row.purchase;
        return {AppDate::format(purchase.purchaseDate),
                textOf(purchase.purchaseNumber),
                textOf(purchase.supplierName),
                textOf(purchase.supplierGstin),
                textOf(purchase.supplierInvoiceNumber),
                money(row.totals.taxable),
                money(row.totals.cgst),
                money(row.totals.sgst),
                money(row.totals.igst),
                money(row.potentialItc),
                row.itcStatus};
    };
    auto *table = new GstReportTable(
        {QStringLiteral("Date"), QStringLiteral("Purchase"), QStringLiteral("Supplier"), QStringLiteral("GSTIN"),
         QStringLiteral("Supplier Invoice"), QStringLiteral("Taxable"), QStringLiteral("CGST"), QStringLiteral("SGST"),
         QStringLiteral("IGST"), QStringLiteral("Potential ITC"), QStringLiteral("Status")},
        static_cast<int>(rows.size()), cells, parent);
    table->setObjectName(QStringLiteral("gst-purchase-table"));
    return table;
}

QWidget *GstFilingTabs::hsnTab(GstFilingView &view, bool compact, QWidget *parent)
{
    // One row for each HSN and rate group, not for each bill, so all the texts are made at once
    // here and no row function is needed.
    const QList<GstHsnRow> rows = view.hsnRows();
    if (compact) {
        QList<GstCard> cards;
        // The last "%" of the heading pattern has no digit after it, so arg() leaves it as a
        // percent sign. The card leaves out the line total, which only the table shows.
        for (const GstHsnRow &row : rows)
            cards.append(
                {QStringLiteral("HSN/SAC %1 • %2%").arg(row.hsnCode, fixed(row.gstPercentage)),
                 {QStringLiteral("Qty %1 %2 • Taxable %3").arg(fixed(row.quantity), row.unit, money(row.taxableAmount)),
                  QStringLiteral("CGST %1 • SGST %2 • IGST %3").arg(money(row.cgst), money(row.sgst), money(row.igst))},
                 money(row.gstTotal),
                 {},
                 {}});
        return new GstCardList(cards, parent);
    }
    QList<QVariantList> cells;
    for (const GstHsnRow &row : rows)
        cells.append({row.hsnCode, fixed(row.gstPercentage), fixed(row.quantity), row.unit, money(row.taxableAmount),
                      money(row.cgst), money(row.sgst), money(row.igst), money(row.gstTotal), money(row.total)});
    auto *table = new GstReportTable({QStringLiteral("HSN/SAC"), QStringLiteral("GST %"), QStringLiteral("Qty"),
                                      QStringLiteral("UQC"), QStringLiteral("Taxable"), QStringLiteral("CGST"),
                                      QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("GST Total"),
                                      QStringLiteral("Line Total")},
                                     cells, parent);
    table->setObjectName(QStringLiteral("gst-hsn-table"));
    return table;
}

QWidget *GstFilingTabs::twoBTab(GstFilingView &view, const QString &fileName, const std::function<void()> &import,
                                QWidget *parent)
{
    // The tab has cards at every page width, so it takes no `compact` flag.
    const QList<GstReconciliation> results = view.twoBResults();
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding, 0);
    auto *bar = new QHBoxLayout;
    QString status = QStringLiteral("No GSTR-2B file imported.");
    // The file name decides which notice is shown, and the counts come from the view. Whatever is
    // not matched needs review: 50 results with 46 matched leave 4. The row count is that of the
    // statement while the other two count results, so they need not add up to it.
    if (!fileName.isEmpty()) {
        qsizetype matched = 0;
        for (const GstReconciliation &result : results)
            matched += result.status == GstFilingRules::kMatched ? 1 : 0;
        status = QStringLiteral("Imported: %1\n%2 rows • %3 matched • %4 need review")
                     .arg(fileName)
                     .arg(view.twoBRows().size())
                     .arg(matched)
                     .arg(results.size() - matched);
    }
    auto *notice = new QLabel(status, box);
    notice->setObjectName(QStringLiteral("two-b-file"));
    notice->setWordWrap(true);
    notice->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    bar->addWidget(notice, 1);
    auto *importButton = new QPushButton(QStringLiteral("IMPORT 2B"), box);
    importButton->setObjectName(QStringLiteral("gst-import2-b"));
    importButton->setIcon(MaterialIcons::icon(QStringLiteral("upload_file"), ThemePalette::color(ThemeColor::Primary)));
    // The lambda keeps its own copy of `import`, so the caller's function object may go away. With
    // `box` as the context the connection ends when the tab is deleted.
    QObject::connect(importButton, &QPushButton::clicked, box, [import] { import(); });
    bar->addWidget(importButton, 0, Qt::AlignTop);
    layout->addLayout(bar);
    // Returns with the notice and the import button already in place, so a file can still be
    // imported from the empty tab. The supplier credits are not asked for in this case.
    if (results.isEmpty()) {
        layout->addWidget(
            centred(QStringLiteral("Import a CSV or XLSX GSTR-2B export to reconcile Purchase Bills."), box), 1);
        return box;
    }
    // After the results, each supplier's credit as the statement gives it
    // (its credit notes taken off) beside the books'.
    const QList<GstSupplierCredit> credits = view.twoBSupplierCredit();
    auto *list = new GstCardList(
        static_cast<int>(results.size() + credits.size()),
        [results, credits](int index) -> GstCard {
            // The list is two lists joined: with 10 results and 3 credits, indexes 0 to 9 are
            // results and 10 to 12 are credits 0 to 2.
            if (index >= results.size()) {
                const GstSupplierCredit &credit = credits.at(index - results.size());
                // A difference of up to 1.00 either way counts as agreement, so that rounding does
                // not raise an alert: 1000.00 against 999.00 agrees, 1000.00 against 998.50 does
                // not.
                const bool agrees = std::fabs(credit.total() - credit.books) <= 1.0;
                return {QStringLiteral("2B credit • ") + credit.gstin,
                        {QStringLiteral("IGST %1 • CGST %2 • SGST %3")
                             .arg(money(credit.igst), money(credit.cgst), money(credit.sgst)),
                         QStringLiteral("In the books %1").arg(money(credit.books))},
                        money(credit.total()),
                        ThemePalette::color(agrees ? ThemeColor::Success : ThemeColor::Alert),
                        QStringLiteral("account_balance_wallet")};
            }
            const GstReconciliation &result = results.at(index);
            const bool matched = result.status == GstFilingRules::kMatched;
            // Green for a match, the danger colour for a duplicate and the alert colour for any
            // other status. A duplicate differs in colour only; its icon is the same warning sign
            // as for the others.
            ThemeColor color = matched ? ThemeColor::Success : ThemeColor::Alert;
            if (result.status == QLatin1String("Duplicate"))
                color = ThemeColor::Danger;
            // The figure is left empty, as a result has a message to show and not an amount.
            return {result.status + QStringLiteral(" • ") + GstFilingPapers::resultGstin(result) +
                        QStringLiteral(" • ") + GstFilingPapers::resultInvoice(result),
                    {result.message},
                    {},
                    ThemePalette::color(color),
                    matched ? QStringLiteral("check_circle") : QStringLiteral("warning")};
        },
        box);
    layout->addWidget(list, 1);
    return box;
}

QWidget *GstFilingTabs::validationTab(GstFilingView &view, QWidget *parent)
{
    const QList<GstIssue> issues = view.validationIssues();
    // A plain message takes the place of an empty list, so "gst-issue-list" exists only when there
    // are issues.
    if (issues.isEmpty())
        return centred(QStringLiteral("No GST validation issues."), parent);
    auto *list = new GstCardList(
        static_cast<int>(issues.size()),
        [issues](int index) -> GstCard {
            const GstIssue &issue = issues.at(index);
            // The starting colour and icon stand for any severity that is neither an error nor a
            // warning, so a new severity shows as information until it gets a branch here.
            QColor color = ThemePalette::color(ThemeColor::Primary);
            QString icon = QStringLiteral("info");
            if (issue.severity == GstFilingRules::kError) {
                color = ThemePalette::color(ThemeColor::Danger);
                icon = QStringLiteral("error");
            } else if (issue.severity == GstFilingRules::kWarning) {
                color = ThemePalette::color(ThemeColor::Alert);
                icon = QStringLiteral("warning");
            }
            // The severity text stands where other cards have their amount, so it can be read
            // without relying on the colour.
            return {issue.type + QStringLiteral(" • ") + issue.reference, {issue.message}, issue.severity, color, icon};
        },
        parent);
    list->setObjectName(QStringLiteral("gst-issue-list"));
    return list;
}

} // namespace erp
