/*
 * Puts part of an unused return credit against one bill and stays open until that allocation
 * succeeds or the user cancels. The constructor drops credits with nothing left and builds the
 * credit fields when some remain, so other methods must allow for null field pointers. Choosing a
 * note through select fixes its id and prefills the amount; apply checks the amount, locks the
 * form and calls the callback, whose future ends in finish. On failure finish unlocks the form, so
 * the user can try again. m_busy blocks a second apply, Cancel and reject while the callback's
 * work is pending.
 */
#include "pages/returns/return_credit_dialog.h"

#include "database/sync/offline_sync_store.h"
#include "models/returns/return_rules.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/money_field_validator.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <limits>

namespace erp {

namespace {

const QString kApply = QStringLiteral("Apply Credit");

} // namespace

ReturnCreditDialog::ReturnCreditDialog(const QString &billNumber, qint64 outstandingPaise, const Rows &credits,
                                       ApplyCallback onApply, QWidget *parent)
    : QDialog(parent), m_outstandingPaise(outstandingPaise), m_onApply(std::move(onApply)),
      m_requestKey(OfflineSyncStore::newDeviceId()), m_allocationDate(QDateTime::currentDateTime())
{
    setModal(true);
    setWindowTitle(QStringLiteral("Use Return Credit"));
    setFixedWidth(440);
    // Credits with zero or negative availability are left out, so an empty m_credits means there
    // is nothing to apply.
    for (const Row &credit : credits) {
        if (Lenient::toInt(credit.value(QStringLiteral("available_paise"))) > 0)
            m_credits.append(credit);
    }

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->addWidget(new QLabel(QStringLiteral("Bill: ") + billNumber));
    form->addWidget(new QLabel(QStringLiteral("Outstanding: ") + MoneyText::screenPaise(outstandingPaise)));
    if (m_credits.isEmpty()) {
        form->addWidget(new QLabel(QStringLiteral("No unused return credit is available.")));
    } else {
        form->addWidget(new QLabel(QStringLiteral("Credit note")));
        m_creditNote = new QComboBox;
        m_creditNote->setObjectName(QStringLiteral("credit-note"));
        // The items are added in the order of m_credits, because select uses the combo index
        // directly as an index into that list.
        for (const Row &credit : m_credits) {
            m_creditNote->addItem(ReturnRules::noteNumber(credit.value(QStringLiteral("note_number")),
                                                          credit.value(QStringLiteral("id"))) +
                                  QStringLiteral(" • ") +
                                  Lenient::toText(credit.value(QStringLiteral("source_number"))));
        }
        form->addWidget(m_creditNote);
        m_available = new QLabel;
        m_available->setObjectName(QStringLiteral("available"));
        form->addWidget(m_available);
        form->addWidget(new QLabel(QStringLiteral("Credit amount")));
        m_amount = new QLineEdit;
        m_amount->setObjectName(QStringLiteral("amount"));
        MoneyFieldValidator::apply(m_amount);
        form->addWidget(m_amount);
        m_amountError = new QLabel;
        m_amountError->setObjectName(QStringLiteral("amount-error"));
        m_amountError->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
        m_amountError->hide();
        form->addWidget(m_amountError);
        form->addWidget(new QLabel(QStringLiteral("This reduces bill due without moving cash or bank money.")));
        // Connected after the items are in, so the index change Qt makes on the first addItem does
        // not reach select; the constructor calls select(0) itself near its end.
        connect(m_creditNote, &QComboBox::currentIndexChanged, this, &ReturnCreditDialog::select);
        // textEdited fires for the user's typing but not for setText, so the prefill in select has
        // to hide the old error itself.
        connect(m_amount, &QLineEdit::textEdited, this, [this] { m_amountError->hide(); });
    }
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_error->hide();
    form->addWidget(m_error);
    form->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_applyButton = new QPushButton(kApply);
    m_applyButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_applyButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            done(QDialog::Rejected);
    });
    connect(m_applyButton, &QPushButton::clicked, this, &ReturnCreditDialog::apply);
    if (!m_credits.isEmpty())
        select(0);
    setBusy(false);
}

// Works on the digits as text, so no paise is lost to floating-point rounding. "12.5" splits into
// 12 and "5", the fraction is padded to "50", and the result is 12 * 100 + 50 = 1250. A sign,
// ".5", "12." or a grouping comma fails the pattern.
std::optional<qint64> ReturnCreditDialog::parseAmountPaise(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d+(\\.\\d{1,2})?$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    const QStringList parts = trimmed.split(QLatin1Char('.'));
    bool ok = false;
    const qint64 whole = parts.first().toLongLong(&ok);
    // Tested before multiplying, since signed overflow in whole * 100 would be undefined
    // behaviour.
    if (!ok || whole > std::numeric_limits<qint64>::max() / 100)
        return std::nullopt;
    const qint64 fraction = parts.size() > 1 ? parts.at(1).leftJustified(2, QLatin1Char('0')).toLongLong() : 0;
    // The largest whole part let through, 92233720368547758, leaves room for 7 more paise, so .07
    // still fits and .08 is refused.
    if (whole * 100 > std::numeric_limits<qint64>::max() - fraction)
        return std::nullopt;
    return whole * 100 + fraction;
}

// Adds up each row that carries the selected id, and gives 0 until a note is selected.
qint64 ReturnCreditDialog::available() const
{
    qint64 sum = 0;
    if (!m_selectedId)
        return 0;
    for (const Row &credit : m_credits) {
        if (Lenient::toInt(credit.value(QStringLiteral("id"))) == *m_selectedId)
            sum += Lenient::toInt(credit.value(QStringLiteral("available_paise")));
    }
    return sum;
}

// An index outside the list, such as the -1 a combo box reports for no choice, leaves the earlier
// selection in place. The id must be stored before available() is called, as that reads it.
void ReturnCreditDialog::select(int index)
{
    if (index < 0 || index >= m_credits.size())
        return;
    m_selectedId = Lenient::toInt(m_credits.at(index).value(QStringLiteral("id")));
    m_available->setText(QStringLiteral("Available: ") + MoneyText::screenPaise(available()));
    // The smaller of the two limits: a credit of 50000 paise against 32000 due prefills 32000.
    const qint64 prefill = std::min(available(), m_outstandingPaise);
    m_amount->setText(MoneyText::fixed2(Money::fromPaise(prefill)));
    m_amountError->hide();
}

// The parse check comes first because the later ones dereference the result. An amount equal to
// either limit passes; one above both is reported against the credit. Reads m_amount without a
// null check, so callers must first know that m_credits is not empty.
QString ReturnCreditDialog::amountProblem() const
{
    const std::optional<qint64> paise = parseAmountPaise(m_amount->text());
    if (!paise || *paise <= 0)
        return QStringLiteral("Enter an amount with up to 2 decimal places");
    if (*paise > available())
        return QStringLiteral("Amount exceeds unused credit");
    if (*paise > m_outstandingPaise)
        return QStringLiteral("Amount exceeds bill due");
    return QString();
}

void ReturnCreditDialog::showAmountProblem()
{
    const QString problem = amountProblem();
    m_amountError->setText(problem);
    m_amountError->setVisible(!problem.isEmpty());
}

void ReturnCreditDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_applyButton->setText(busy ? QStringLiteral("Applying…") : kApply);
    // With no credits or nothing due the button stays off even when idle, which is why the
    // constructor ends with setBusy(false).
    m_applyButton->setEnabled(!busy && !m_credits.isEmpty() && m_outstandingPaise > 0);
    m_cancel->setEnabled(!busy);
    if (m_creditNote)
        m_creditNote->setEnabled(!busy);
    if (m_amount)
        m_amount->setEnabled(!busy);
}

void ReturnCreditDialog::apply()
{
    if (m_busy || m_credits.isEmpty() || !m_selectedId)
        return;
    showAmountProblem();
    if (!amountProblem().isEmpty())
        return;
    setBusy(true);
    m_error->hide();
    // Both dereferences hold: the guard above requires a selected id, and an empty amountProblem
    // means the text parsed to more than zero.
    const ReturnCreditInput input{*m_selectedId, *parseAmountPaise(m_amount->text()), m_requestKey, m_allocationDate};
    QFuture<void> future;
    try {
        // The callback can fail by throwing here or through the future it returns. This catch must
        // unlock the form itself, as finish will not run.
        future = m_onApply(input);
    } catch (const std::exception &error) {
        m_error->setText(ScreenFailure::text(error));
        m_error->show();
        setBusy(false);
        return;
    }
    auto *watcher = new QFutureWatcher<void>(this);
    // Connected before setFuture, so the signal is not missed when the callback returns a future
    // that is already finished.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, future] {
        watcher->deleteLater();
        finish(future);
    });
    watcher->setFuture(future);
}

void ReturnCreditDialog::finish(const QFuture<void> &future)
{
    QString failure;
    try {
        // The future is already finished, so this does not block; it is called because it rethrows
        // an exception stored in the future. The copy shares the same result and is needed because
        // waitForFinished is not const.
        QFuture<void> finished = future;
        finished.waitForFinished();
    } catch (const std::exception &error) {
        failure = ScreenFailure::text(error);
    }
    setBusy(false);
    if (failure.isEmpty()) {
        done(QDialog::Accepted);
        return;
    }
    m_error->setText(failure);
    m_error->show();
}

// Qt routes Escape and the window's close button through here, so both are ignored while busy.
void ReturnCreditDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

} // namespace erp

#include "moc_return_credit_dialog.cpp"
