/*
 * Builds a read-only view of the receipts of one bill from values handed in by the caller; it
 * loads and stores nothing itself. The constructor does all the work and picks one of two layouts:
 * a short notice with the initial amount when there are no rows, or a summary card above a
 * scrolling list of receipts. Dates pass through formatDate on their way into the list, and texts
 * reads the finished labels back from the widget tree.
 */
#include "pages/billing/payment_history_dialog.h"

#include "models/sales/bill_figures.h"
#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

// Tries the stricter reading first and falls back step by step, so a value in an unexpected form
// still shows up in the list instead of leaving a gap.
QString PaymentHistoryDialog::formatDate(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (parsed.isValid())
        return parsed.toString(AppDate::kDisplayDateTimePattern);
    // Text that gives a day but no readable date-time is shown at midnight, so 2024-05-03 becomes
    // 03-05-2024 00:00 and lines up with the full entries.
    const QDate day = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (day.isValid())
        return AppDate::display(day) + QStringLiteral(" 00:00");
    // The argument comes back exactly as given, including the surrounding blanks that were trimmed
    // only for parsing.
    return text;
}

PaymentHistoryDialog::PaymentHistoryDialog(double advancePaid, const QList<QVariantMap> &rows, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("payment-history-dialog"));
    setWindowTitle(QStringLiteral("Payment History"));
    auto *layout = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(
        MaterialIcons::label(QStringLiteral("history"), ThemePalette::color(ThemeColor::Primary), 24, QString(), this));
    auto *title = new QLabel(QStringLiteral("Payment History"), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    // The amount is shown even when it is zero, and no summary card or list is created in this
    // case.
    if (rows.isEmpty()) {
        layout->addWidget(MaterialIcons::label(QStringLiteral("receipt"), ThemePalette::color(ThemeColor::TextMuted),
                                               40, QString(), this),
                          0, Qt::AlignHCenter);
        layout->addWidget(new QLabel(QStringLiteral("No additional payment records."), this), 0, Qt::AlignHCenter);
        layout->addWidget(new QLabel(QStringLiteral("Initial Received: ") + BillFigures::shown(advancePaid), this), 0,
                          Qt::AlignHCenter);
    } else {
        // The sum is kept in whole paise, so adding many receipts cannot gather floating-point
        // error. With 500.00 received and receipts of 200.00 and 150.50, it reaches 35050, and
        // 50000 - 35050 = 14950 is shown below as 149.50 unitemized.
        qint64 itemised = 0;
        for (const QVariantMap &row : rows)
            itemised += Money::toPaise(RowValue::real(row, QStringLiteral("payment_amount")));
        auto *summary = new QFrame(this);
        summary->setObjectName(QStringLiteral("history-summary"));
        summary->setStyleSheet(
            ThemePalette::cardStyle(QStringLiteral("history-summary"), ThemeColor::InfoTint, ThemeColor::InfoBorder));
        auto *summaryLayout = new QHBoxLayout(summary);
        summaryLayout->addWidget(
            new QLabel(QStringLiteral("Unitemized Received\n") +
                           BillFigures::shown(Money::fromPaise(Money::toPaise(advancePaid) - itemised)),
                       summary));
        // The total is the amount passed in, not the sum of the rows; the two differ by the
        // unitemized part.
        auto *total = new QLabel(QStringLiteral("Total Received\n") + BillFigures::shown(advancePaid), summary);
        total->setAlignment(Qt::AlignRight);
        total->setStyleSheet(ThemePalette::textStyle(ThemeColor::Success));
        summaryLayout->addWidget(total);
        layout->addWidget(summary);
        auto *list = new QWidget(this);
        auto *listLayout = new QVBoxLayout(list);
        for (const QVariantMap &row : rows) {
            auto *line = new QHBoxLayout;
            line->addWidget(MaterialIcons::label(QStringLiteral("payments"), ThemePalette::color(ThemeColor::Success),
                                                 20, QString(), list));
            auto *texts = new QVBoxLayout;
            auto *amount = new QLabel(BillFigures::shown(RowValue::real(row, QStringLiteral("payment_amount"))), list);
            ThemePalette::applyFont(amount, ThemeFont::CardHeading, true);
            const QString mode = RowValue::text(row, QStringLiteral("payment_mode"));
            texts->addWidget(amount);
            // A receipt stored without a mode is listed as Cash.
            texts->addWidget(new QLabel(formatDate(RowValue::text(row, QStringLiteral("payment_date"))) +
                                            QStringLiteral(" • ") + (mode.isEmpty() ? QStringLiteral("Cash") : mode),
                                        list));
            line->addLayout(texts, 1);
            listLayout->addLayout(line);
            auto *divider = new QFrame(list);
            divider->setFrameShape(QFrame::HLine);
            listLayout->addWidget(divider);
        }
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        // The scroll area takes ownership of the list here, and being resizable it stretches the
        // list to its own width.
        scroll->setWidget(list);
        layout->addWidget(scroll, 1);
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QStringLiteral("CLOSE"), QDialogButtonBox::RejectRole);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 480);
}

QStringList PaymentHistoryDialog::texts() const
{
    QStringList result;
    // The search is recursive, so labels inside the summary card and the scrolled list are found
    // too. The order follows the object tree rather than screen positions, so it depends on the
    // order in which widgets are created.
    for (const QLabel *label : findChildren<QLabel *>())
        if (!label->text().isEmpty())
            result << label->text();
    return result;
}

} // namespace erp

#include "moc_payment_history_dialog.cpp"
