/*
 * Asks whether money already paid on a cancelled document stays as an advance or is refunded, and
 * returns the choice with the refund's details. showCancelledPaymentSettlementDialog() is the way
 * in: it skips the question for negligible amounts, lets the previous dialog go, then runs this
 * one. The radios feed setChoice(), which stores m_choice and lets refresh() bring the widgets in
 * line with it. Every ending goes through beginClosing(), which locks the choices and sets
 * m_answer one event loop turn later, so the answer is read after exec() returns.
 */
#include "widgets/cancelled_payment_settlement_dialog.h"

#include "utils/money_text.h"
#include "widgets/button_roles.h"
#include "widgets/filled_button.h"
#include "widgets/theme_palette.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace erp {

namespace {

// The width of the content column; the dialog itself may be wider by the page padding on both
// sides.
constexpr int kMaxWidth = 520;

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A choice with its explanation underneath.
QWidget *option(QRadioButton *radio, const QString &explanation, QWidget *parent)
{
    // Adding the radio to this box's layout also makes the box its parent, so the two radios end
    // up with different parents.
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceHairline);
    layout->addWidget(radio, 0, Qt::AlignLeft);
    QLabel *text = wrapped(explanation, box);
    text->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    // The left margin indents the explanation so that it sits under the radio's text rather than
    // its circle.
    text->setContentsMargins(ThemePalette::kSpaceLarge + ThemePalette::kSpaceSmall, 0, 0, 0);
    layout->addWidget(text);
    return box;
}

} // namespace

// For a customer's INV-7 this gives "Received amount: " with the formatted amount, then a new line
// starting "INV-7 is being cancelled."; the supplier side starts with "Paid".
QString CancelledPaymentSettlementDialog::message(bool customerSide, const QString &documentNumber, double amount)
{
    return (customerSide ? QStringLiteral("Received") : QStringLiteral("Paid")) + QStringLiteral(" amount: ") +
           MoneyText::screen(amount) + QLatin1Char('\n') + documentNumber +
           QStringLiteral(" is being cancelled. Choose what should happen to this money.");
}

CancelledPaymentSettlementDialog::CancelledPaymentSettlementDialog(bool customerSide, const QString &documentNumber,
                                                                   double amount, QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    // The answer has to come from the two buttons; reject() covers the ways of closing that do not
    // need the title bar.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    const QString title =
        customerSide ? QStringLiteral("Customer Payment Settlement") : QStringLiteral("Supplier Payment Settlement");
    setWindowTitle(title);
    setMaximumWidth(kMaxWidth + 2 * ThemePalette::kPagePadding);

    // Made without a parent, as the scroll area takes ownership in setWidget() below.
    auto *content = new QWidget;
    content->setMaximumWidth(kMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(ThemePalette::kSpaceMedium);

    auto *titleLabel = new QLabel(title, content);
    titleLabel->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(titleLabel, ThemeFont::DialogTitle, true);
    column->addWidget(titleLabel);

    auto *notice = new QFrame(content);
    notice->setObjectName(QStringLiteral("settlement-notice"));
    notice->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("settlement-notice"), ThemeColor::WarningTint,
                                                  ThemeColor::WarningBorder));
    auto *noticeLayout = new QVBoxLayout(notice);
    QLabel *messageLabel = wrapped(message(customerSide, documentNumber, amount), notice);
    messageLabel->setObjectName(QStringLiteral("settlement-message"));
    QFont semiBold = messageLabel->font();
    semiBold.setWeight(QFont::DemiBold);
    messageLabel->setFont(semiBold);
    noticeLayout->addWidget(messageLabel);
    column->addWidget(notice);

    m_advance = new QRadioButton(customerSide ? QStringLiteral("Keep as Customer Advance")
                                              : QStringLiteral("Keep as Supplier Advance"),
                                 content);
    m_refund = new QRadioButton(
        customerSide ? QStringLiteral("Refund Customer") : QStringLiteral("Supplier Refund Received"), content);
    // Qt makes radios exclude each other by themselves only under the same parent. These sit in
    // separate boxes, so the group is what keeps a single one checked.
    auto *group = new QButtonGroup(this);
    group->addButton(m_advance);
    group->addButton(m_refund);
    // Checked before the signals are connected, so setChoice() does not run while the dialog is
    // half built.
    m_advance->setChecked(true);
    column->addWidget(
        option(m_advance,
               customerSide ? QStringLiteral("No cash movement. Use this credit on a future Sales/Service invoice.")
                            : QStringLiteral("No cash movement. Use this advance on a future Purchase Bill."),
               content));
    column->addWidget(option(m_refund,
                             customerSide
                                 ? QStringLiteral("Records money returned to the customer and reduces Cash/Bank.")
                                 : QStringLiteral("Records money returned by the supplier and increases Cash/Bank."),
                             content));

    m_refundFields = new QWidget(content);
    auto *fields = new QVBoxLayout(m_refundFields);
    fields->setContentsMargins(0, 0, 0, 0);
    m_paymentModeBox = new QComboBox(m_refundFields);
    m_paymentModeBox->setObjectName(QStringLiteral("settlement-refund-payment-mode"));
    // The first entry becomes current here, before the handler is connected, so m_paymentMode
    // keeps its initial value until the user picks another mode.
    m_paymentModeBox->addItems(
        {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank"), QStringLiteral("Card")});
    m_reference = new QLineEdit(m_refundFields);
    m_reference->setObjectName(QStringLiteral("settlement-refund-reference"));
    m_notes = new QPlainTextEdit(m_refundFields);
    m_notes->setObjectName(QStringLiteral("settlement-refund-notes"));
    // Tab moves on to the next widget instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    const QFontMetrics metrics(m_notes->font());
    // Room for two lines of text plus padding and 2 pixels more: a line spacing of 16 gives 34
    // pixels before the padding.
    m_notes->setFixedHeight(2 * metrics.lineSpacing() + 2 * ThemePalette::kSpaceSmall + 2);
    fields->addWidget(new QLabel(QStringLiteral("Payment Mode"), m_refundFields));
    fields->addWidget(m_paymentModeBox);
    fields->addWidget(new QLabel(QStringLiteral("Reference Number (optional)"), m_refundFields));
    fields->addWidget(m_reference);
    fields->addWidget(new QLabel(QStringLiteral("Notes (optional)"), m_refundFields));
    fields->addWidget(m_notes);
    column->addWidget(m_refundFields);
    column->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(content);
    // The content follows the width of the view, so its labels wrap there; with the horizontal bar
    // off, text that did not wrap could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_back = new QPushButton(QStringLiteral("BACK"), this);
    // Push buttons in a dialog are auto-default in Qt, so Enter in the reference field could press
    // one. With this off on both, money is not settled by a stray Enter.
    m_back->setAutoDefault(false);
    m_confirm = new QPushButton(this);
    // The role is set by hand because the button is not the dialog's default, and its place alone
    // would make it a secondary one.
    ButtonRoles::set(m_confirm, ButtonRole::Primary);
    m_confirm->setObjectName(QStringLiteral("settlement-confirm"));
    m_confirm->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_confirm);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    // A switch toggles both radios, one off and one on. Acting on the one turned on gives a single
    // setChoice() for each switch.
    connect(m_advance, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setChoice(CancelledPaymentSettlementResult::Settlement::advance);
    });
    connect(m_refund, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setChoice(CancelledPaymentSettlementResult::Settlement::refund);
    });
    connect(m_paymentModeBox, &QComboBox::currentTextChanged, this,
            [this](const QString &mode) { m_paymentMode = mode.isEmpty() ? QStringLiteral("Cash") : mode; });
    connect(m_back, &QPushButton::clicked, this, &CancelledPaymentSettlementDialog::closeWithoutResult);
    connect(m_confirm, &QPushButton::clicked, this, &CancelledPaymentSettlementDialog::closeWithResult);

    // Gives the confirm button its first text and icon, and must come before the size is taken: a
    // layout's size hint leaves out hidden refund fields, which is why their height is added
    // separately below.
    refresh();
    // Tall enough for the refund fields without scrolling where the screen allows.
    resize(kMaxWidth, sizeHint().height() + m_refundFields->sizeHint().height());
}

void CancelledPaymentSettlementDialog::reject()
{
    // Escape and the system's close request are a BACK, never a close of their own.
    closeWithoutResult();
}

void CancelledPaymentSettlementDialog::setChoice(CancelledPaymentSettlementResult::Settlement choice)
{
    // The second test also ends the loop between the two methods: refresh() may check a radio,
    // whose signal comes back here with the choice already stored.
    if (m_closing || choice == m_choice)
        return;
    // Focus is dropped before refresh() can hide the field that holds it. The ancestor test leaves
    // focus in other windows alone.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    m_choice = choice;
    refresh();
}

void CancelledPaymentSettlementDialog::refresh()
{
    const bool refund = m_choice == CancelledPaymentSettlementResult::Settlement::refund;
    // A change the closing flag ignored must not leave the radios out of step.
    QRadioButton *selected = refund ? m_refund : m_advance;
    // Checking this radio unchecks the other through the group, so one call is enough.
    if (!selected->isChecked())
        selected->setChecked(true);
    m_refundFields->setVisible(refund);
    m_confirm->setText(refund ? QStringLiteral("CONFIRM REFUND") : QStringLiteral("KEEP ADVANCE"));
    FilledButton::setIcon(m_confirm, refund ? QStringLiteral("currency_rupee") : QStringLiteral("savings"));
}

void CancelledPaymentSettlementDialog::closeWithoutResult()
{
    beginClosing(std::nullopt);
}

// The payment mode, reference and notes are filled in for an advance too, though their fields are
// hidden then, so a reader should look at the settlement first. Reference and notes lose
// surrounding blanks, and a blank entry becomes an empty string.
void CancelledPaymentSettlementDialog::closeWithResult()
{
    CancelledPaymentSettlementResult result;
    result.settlement = m_choice;
    result.paymentMode = m_paymentMode;
    result.referenceNumber = m_reference->text().trimmed();
    result.notes = m_notes->toPlainText().trimmed();
    beginClosing(result);
}

// An empty answer means BACK and closes as rejected; a filled one closes as accepted.
void CancelledPaymentSettlementDialog::beginClosing(std::optional<CancelledPaymentSettlementResult> answer)
{
    // The first ending wins: a second click or an Escape during the delay cannot replace the
    // answer already on its way.
    if (m_closing)
        return;
    m_closing = true;
    // The radios and the mode box are locked with the buttons, as the result was already collected
    // and later changes would not reach it.
    m_back->setEnabled(false);
    m_confirm->setEnabled(false);
    m_paymentModeBox->setEnabled(false);
    m_advance->setEnabled(false);
    m_refund->setEnabled(false);
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // One turn of the event loop lets the field that held the focus settle.
    QTimer::singleShot(0, this, [this, answer = std::move(answer)] {
        // If the dialog was hidden by other means during the delay, there is nothing left to end
        // and m_answer stays as it was. As the timer's context is this dialog, the call is dropped
        // when the dialog is destroyed.
        if (!isVisible())
            return;
        // Stored before done(), which ends exec() and lets the caller read the answer.
        m_answer = answer;
        done(answer ? QDialog::Accepted : QDialog::Rejected);
    });
}

// An empty return means that nothing was chosen, by BACK or because the screen went away. That
// differs from automatic(), which says that no question was needed, so a caller must test for the
// empty case before using the result.
std::optional<CancelledPaymentSettlementResult>
showCancelledPaymentSettlementDialog(QWidget *context, bool customerSide, const QString &documentNumber, double amount)
{
    // 0.01 still settles without asking, 0.02 opens the dialog. Written as a negated comparison,
    // it also sends a NaN amount the automatic way, which amount <= 0.01 would not.
    if (!(amount > 0.01))
        return CancelledPaymentSettlementResult::automatic();
    // The wait below runs an event loop, in which the screen can be closed or deleted; the guarded
    // pointer turns null then.
    QPointer<QWidget> screen(context);
    {
        // The password dialog before this one closes first.
        QEventLoop wait;
        // The 200 ms timer ends this local loop while painting and other events go on; a plain
        // sleep would freeze the window.
        QTimer::singleShot(200, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // Checked after the wait, since the state of the screen before it no longer counts.
    if (!screen || !screen->isVisible())
        return std::nullopt;
    CancelledPaymentSettlementDialog dialog(customerSide, documentNumber, amount, screen);
    dialog.exec();
    return dialog.answer();
}

} // namespace erp

#include "moc_cancelled_payment_settlement_dialog.cpp"
