/*
 * Lists a loan's payments in the order given and lets the user pick one to cancel. The constructor
 * does all the work: it builds a row for each payment, with a cancel button on those not yet
 * cancelled. Pressing that button stores the payment in m_toCancel and accepts the dialog, while
 * CLOSE rejects it. Nothing is cancelled here; that is left to the code that opened the dialog.
 */
#include "pages/loan/loan_history_dialog.h"

#include "pages/loan/loan_form_parts.h"
#include "utils/app_date.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

LoanHistoryDialog::LoanHistoryDialog(const QVariantMap &loan, const Rows &payments, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("loan-history-dialog"));
    setWindowTitle(QStringLiteral("Payment History • ") + RowValue::text(loan, QStringLiteral("loan_name")));
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("loan-history-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list area has a fixed size, so a long history scrolls instead of stretching the dialog.
    scroll->setFixedSize(720, 500);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    if (payments.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("No loan payments yet."), list);
        empty->setObjectName(QStringLiteral("loan-history-empty"));
        empty->setAlignment(Qt::AlignCenter);
        rows->addWidget(empty, 1);
    }
    for (qsizetype i = 0; i < payments.size(); ++i) {
        const QVariantMap &payment = payments.at(i);
        const qint64 id = RowValue::integer(payment, QStringLiteral("id"));
        // Case and surrounding spaces do not matter, so " cancelled " matches. Any other status,
        // an empty one included, counts as active and gets the cancel button.
        const bool cancelled =
            RowValue::trimmedText(payment, QStringLiteral("payment_status")).toUpper() == QStringLiteral("CANCELLED");
        // Dividers stand between rows, not around them: three payments get two.
        if (i > 0) {
            auto *divider = new QFrame(list);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: ") + ThemePalette::css(ThemeColor::Border));
            rows->addWidget(divider);
        }
        auto *line = new QWidget(list);
        // The id sets the rows apart. The labels and buttons inside use the same object names in
        // each row, so a lookup has to find the row first and search within it.
        line->setObjectName(QStringLiteral("loan-history-row-%1").arg(id));
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(MaterialIcons::label(cancelled ? QStringLiteral("cancel") : QStringLiteral("payments"),
                                               ThemePalette::color(cancelled ? ThemeColor::Error : ThemeColor::Primary),
                                               ThemePalette::kSpaceWide + ThemePalette::kSpaceSmall, QString(), line),
                          0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        auto *heading = new QLabel(RowValue::text(payment, QStringLiteral("payment_type")) + QStringLiteral(" • ") +
                                       MoneyText::screen(payment.value(QStringLiteral("total_amount"))),
                                   line);
        heading->setObjectName(QStringLiteral("loan-history-title"));
        // Two lines for an active payment, with date and mode above the split into principal and
        // interest; a cancelled one gets a third.
        QStringList detail{
            AppDate::display(payment.value(QStringLiteral("payment_date"))) + QStringLiteral(" • ") +
                RowValue::text(payment, QStringLiteral("payment_mode")),
            QStringLiteral("Principal: ") + MoneyText::screen(payment.value(QStringLiteral("principal_amount"))) +
                QStringLiteral(" • Interest: ") + MoneyText::screen(payment.value(QStringLiteral("interest_amount")))};
        if (cancelled)
            detail.append(QStringLiteral("CANCELLED"));
        auto *subtitle = new QLabel(detail.join(QLatin1Char('\n')), line);
        subtitle->setObjectName(QStringLiteral("loan-history-subtitle"));
        subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        texts->addWidget(heading);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        if (cancelled) {
            auto *chip = new QLabel(QStringLiteral("CANCELLED"), line);
            chip->setObjectName(QStringLiteral("loan-history-chip"));
            chip->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
            layout->addWidget(chip);
        } else {
            auto *cancel = new QToolButton(line);
            cancel->setObjectName(QStringLiteral("loan-history-cancel"));
            cancel->setToolTip(QStringLiteral("Cancel Payment"));
            MaterialIcons::setButtonIcon(cancel, QStringLiteral("cancel"), ThemePalette::color(ThemeColor::Error),
                                         QStringLiteral("Cancel Payment"));
            // `payment` refers into the caller's list, which may be gone when the button is
            // clicked, so the lambda captures a copy of the map. m_toCancel is set before
            // accept(), so the choice is already in place when the dialog reports its result.
            connect(cancel, &QToolButton::clicked, this, [this, payment] {
                m_toCancel = payment;
                accept();
            });
            layout->addWidget(cancel);
        }
        rows->addWidget(line);
    }
    // Takes up the spare height, so a few payments sit at the top instead of spreading over the
    // area.
    rows->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("CLOSE"), this);
    close->setObjectName(QStringLiteral("loan-history-close"));
    // Leaves m_toCancel untouched, so a rejected dialog means that no payment was chosen.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    outer->addLayout(buttons);
}

} // namespace erp

#include "moc_loan_history_dialog.cpp"
