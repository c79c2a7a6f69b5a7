/*
 * Shows one stored purchase bill without letting the user change it: a title, a scrolling column
 * of facts, item lines and amounts, and a row of buttons below. The constructor builds everything
 * once, calling addFacts, addItems and addAmounts in their order on screen. Each takes the
 * column's layout, finds the widget that owns it and appends labels already formatted as text. A
 * button only records a Choice and ends the dialog, so the caller must read choice() afterwards
 * and do the work itself.
 */
#include "pages/purchase/purchase_bill_view_dialog.h"

#include "models/products/product_unit.h"
#include "models/purchases/purchase_bill_history_rules.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

using Rules = PurchaseBillHistoryRules;

// The widest the bill's column may grow, in pixels. The window opens 48 wider, at 808.
constexpr int kContentWidth = 760;

// Plain text is forced because stored names go through here: a supplier called "<b>A</b>" must
// show as typed, not turn bold. An empty object name is left unset.
QLabel *label(const QString &text, QWidget *parent, const QString &objectName = {})
{
    auto *made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        made->setObjectName(objectName);
    return made;
}

// The colour is written into the style sheet when the rule is made, so a later theme change does
// not reach it.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Border)));
    return line;
}

// Passes "-" as the fallback, so a caption such as "Supplier: " is not left hanging when the bill
// has no value for it.
QString orDash(const Row &row, const char *key)
{
    return RowValue::text(row, QString::fromLatin1(key), QStringLiteral("-"));
}

} // namespace

PurchaseBillViewDialog::PurchaseBillViewDialog(const Row &bill, const Rows &items, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("purchase-bill-view"));
    setWindowTitle(QStringLiteral("Purchase Bill ") + RowValue::text(bill, QStringLiteral("purchase_number")));
    auto *outer = new QVBoxLayout(this);
    auto *title = label(windowTitle(), this, QStringLiteral("view-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    // Lets the column follow the width of the viewport, within the two limits set below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    // Gives 560 today. The min() keeps the lower limit from rising above the upper one if
    // kContentWidth is ever set below 560.
    content->setMinimumWidth(std::min(kContentWidth, 560));
    content->setMaximumWidth(kContentWidth);
    auto *layout = new QVBoxLayout(content);
    addFacts(layout, bill);
    layout->addWidget(divider(content));
    addItems(layout, items);
    layout->addWidget(divider(content));
    addAmounts(layout, bill);
    // Takes up spare height, so a short bill stays at the top instead of spreading out.
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // This helper captures by reference because it runs only inside the constructor. The click
    // handler inside it outlives the constructor, so it copies the choice.
    const auto button = [&](const QString &text, const QString &name, Choice choice) {
        auto *made = new QPushButton(text, this);
        made->setObjectName(name);
        // Push buttons in a QDialog are auto-default, so Enter could otherwise press one,
        // including CANCEL BILL.
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, this, [this, choice] {
            // Stored before the dialog ends, because the caller may read choice() as soon as
            // accept() returns control to it. Escape skips this handler and leaves the initial
            // Close.
            m_choice = choice;
            choice == Choice::Close ? reject() : accept();
        });
        buttons->addWidget(made);
    };
    button(QStringLiteral("CLOSE"), QStringLiteral("close-view"), Choice::Close);
    if (!Rules::isCancelled(bill)) {
        button(QStringLiteral("CANCEL BILL"), QStringLiteral("cancel-from-view"), Choice::Cancel);
        button(QStringLiteral("EDIT BILL"), QStringLiteral("edit-from-view"), Choice::Edit);
    }
    outer->addLayout(buttons);
    resize(kContentWidth + 48, 560);
}

// Puts the short facts in a wrapping row, then a fund line for bills paid from a site fund, then
// the status. The layout must already be installed on a widget, since parentWidget() supplies the
// parent for the labels.
void PurchaseBillViewDialog::addFacts(QVBoxLayout *layout, const Row &bill)
{
    QWidget *parent = layout->parentWidget();
    auto *facts = new QWidget(parent);
    auto *wrap = new WrapLayout(facts, ThemePalette::kSpaceWide);
    wrap->addWidget(label(QStringLiteral("Supplier: ") + orDash(bill, "supplier_name"), facts));
    wrap->addWidget(
        label(QStringLiteral("Date: ") + AppDate::format(bill.value(QStringLiteral("purchase_date"))), facts));
    wrap->addWidget(label(QStringLiteral("Supplier Bill: ") + orDash(bill, "supplier_invoice_number"), facts));
    auto *mode =
        label(QStringLiteral("Paid From: ") + orDash(bill, "payment_mode"), facts, QStringLiteral("paid-from"));
    // font() hands out a copy, so the changed weight has to be set back on the label.
    QFont semi = mode->font();
    semi.setWeight(QFont::DemiBold);
    mode->setFont(semi);
    wrap->addWidget(mode);
    layout->addWidget(facts);
    // The match is exact, so any other spelling of the mode gives no fund line. A missing label
    // and reference still show, as "Site Fund: - | -", while a missing status drops out together
    // with its separator.
    if (RowValue::text(bill, QStringLiteral("payment_mode")) == QLatin1String("Site Fund")) {
        QString fund = QStringLiteral("Site Fund: ") + orDash(bill, "site_fund_label") + QStringLiteral(" | ") +
                       orDash(bill, "site_fund_reference");
        const QString status = RowValue::text(bill, QStringLiteral("site_fund_payment_status"));
        if (!status.isEmpty())
            fund += QStringLiteral(" | ") + status;
        layout->addWidget(label(fund, parent, QStringLiteral("site-fund-line")));
    }
    // The same test decides which buttons the constructor offers, so the status text and the
    // buttons agree.
    const bool cancelled = Rules::isCancelled(bill);
    auto *status = label(cancelled ? QStringLiteral("Status: CANCELLED") : QStringLiteral("Status: ACTIVE"), parent,
                         QStringLiteral("bill-status"));
    status->setStyleSheet(ThemePalette::textStyle(cancelled ? ThemeColor::Error : ThemeColor::Success));
    layout->addWidget(status);
}

// Adds one row per item in the order given, and nothing for an empty list. Object names count from
// 1, so the first row is "view-item-1".
void PurchaseBillViewDialog::addItems(QVBoxLayout *layout, const Rows &items)
{
    QWidget *parent = layout->parentWidget();
    for (int i = 0; i < items.size(); ++i) {
        const Row &item = items.at(i);
        auto *row = new QWidget(parent);
        row->setObjectName(QStringLiteral("view-item-%1").arg(i + 1));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto *texts = new QVBoxLayout;
        texts->addWidget(label(RowValue::text(item, QStringLiteral("product_name")), row));
        QString detail;
        // Formatting the quantity can throw. Catching it here, per item, keeps one odd unit from
        // stopping the whole dialog from opening.
        try {
            detail = ProductUnit::quantity(item.value(QStringLiteral("quantity")), item.value(QStringLiteral("unit")));
        } catch (const std::exception &) {
            // A unit that cannot be made canonical still shows as stored.
            detail = RowValue::text(item, QStringLiteral("quantity"), QStringLiteral("0")) + QLatin1Char(' ') +
                     RowValue::text(item, QStringLiteral("unit"));
        }
        // Continues either form of the quantity. The GST rate is printed without decimals, so 18.0
        // reads "GST 18%".
        detail += QStringLiteral("  •  Purchase ") +
                  Rules::rupees(Lenient::toDouble(item.value(QStringLiteral("purchase_rate")))) +
                  QStringLiteral("  •  GST ") +
                  QString::number(Lenient::toDouble(item.value(QStringLiteral("gst_percentage"))), 'f', 0) +
                  QLatin1Char('%');
        auto *second = label(detail, row, QStringLiteral("item-detail"));
        second->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        texts->addWidget(second);
        line->addLayout(texts, 1);
        // The stored total is shown as it is, not worked out again from quantity, rate and GST.
        auto *total = label(Rules::rupees(Lenient::toDouble(item.value(QStringLiteral("total")))), row,
                            QStringLiteral("item-total"));
        QFont bold = total->font();
        bold.setBold(true);
        total->setFont(bold);
        line->addWidget(total);
        layout->addWidget(row);
    }
}

// Writes three lines with the caption stretched on the left and the figure on the right. The total
// is read straight from the bill, while the given amount and the balance come from the shared
// history rules.
void PurchaseBillViewDialog::addAmounts(QVBoxLayout *layout, const Row &bill)
{
    QWidget *parent = layout->parentWidget();
    const auto amount = [&](const QString &text, const QString &name, double value, ThemeColor color) {
        auto *line = new QHBoxLayout;
        line->addWidget(label(text, parent), 1);
        auto *shown = label(Rules::rupees(value), parent, name);
        // Colour and weight go into one string because a second setStyleSheet call would replace
        // the first.
        shown->setStyleSheet(ThemePalette::textStyle(color) + QStringLiteral(" font-weight: bold;"));
        line->addWidget(shown);
        layout->addLayout(line);
    };
    amount(QStringLiteral("Total Bill Value"), QStringLiteral("view-total"),
           Lenient::toDouble(bill.value(QStringLiteral("grand_total"))), ThemeColor::Primary);
    amount(QStringLiteral("Given Amount"), QStringLiteral("view-given"), Rules::paid(bill), ThemeColor::Success);
    amount(QStringLiteral("Balance Amount"), QStringLiteral("view-balance"), Rules::balance(bill), ThemeColor::Error);
}

} // namespace erp

#include "moc_purchase_bill_view_dialog.cpp"
