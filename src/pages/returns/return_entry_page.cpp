/*
 * Builds the form for one return, previews its money effect and passes the finished input to the
 * caller's callback. The line maps given to the constructor drive it: fields, error labels, serial
 * buttons and chosen serials are kept in hashes under the line's id. A change of quantity or
 * settlement runs refresh, which recomputes the total and the preview. save runs validate,
 * collects the lines with a quantity, sets m_saving and calls the callback directly, taking an
 * exception as failure. Failure unlocks the form for another try, and success tells the enclosing
 * PageStack to finish the page.
 */
#include "pages/returns/return_entry_page.h"

#include "database/sync/offline_sync_store.h"
#include "models/returns/return_rules.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

qint64 whole(const QVariant &value)
{
    return Lenient::toInt(value);
}

// A missing or non-list value gives an empty list, which the constructor and validate take to mean
// that the quantity is typed instead of picked by serial.
QVariantList serialsOf(const QVariantMap &line)
{
    return line.value(QStringLiteral("eligible_serials")).toList();
}

QLabel *errorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    label->hide();
    return label;
}

// An empty text hides the label, so callers clear an old error by passing QString().
void showError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

// The body reads m_sourceNumber and m_lines because the matching parameters have been moved from.
// The return date is taken once here, so a retry from the same form carries the same date as the
// first attempt.
ReturnEntryPage::ReturnEntryPage(ReturnKind kind, QString sourceNumber, QList<QVariantMap> sourceLines,
                                 qint64 outstandingPaise, qint64 refundablePaise, Save onSave, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_sourceNumber(std::move(sourceNumber)), m_lines(std::move(sourceLines)),
      m_outstanding(outstandingPaise), m_refundable(refundablePaise), m_onSave(std::move(onSave)),
      m_requestKey(OfflineSyncStore::newDeviceId()), m_returnDate(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("return-entry-page"));
    const bool sale = kind == ReturnKind::sale;
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    auto *title = new QLabel(sale ? QStringLiteral("Sales Return") : QStringLiteral("Purchase Return"), content);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Original bill: ") + m_sourceNumber, content));

    // Line ids must be distinct, since a repeated id would replace the earlier line's field and
    // error label in the hashes.
    for (const QVariantMap &line : std::as_const(m_lines)) {
        const qint64 id = whole(line.value(QStringLiteral("id")));
        auto *card = new QFrame(content);
        card->setObjectName(QStringLiteral("return-line"));
        card->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("return-line")));
        auto *cardLayout = new QVBoxLayout(card);
        auto *name = new QLabel(RowValue::text(line, QStringLiteral("product_name")), card);
        ThemePalette::applyFont(name, ThemeFont::CardHeading, true);
        cardLayout->addWidget(name);
        cardLayout->addWidget(
            new QLabel(QStringLiteral("Available to return: ") + QString::number(remaining(line)), card));
        auto *row = new QHBoxLayout;
        auto *field = new QLineEdit(QStringLiteral("0"), card);
        field->setToolTip(QStringLiteral("Return quantity"));
        field->setPlaceholderText(QStringLiteral("Return quantity"));
        row->addWidget(new QLabel(QStringLiteral("Return quantity"), card));
        row->addWidget(field, 1);
        m_quantities.insert(id, field);
        // refresh uses m_refund, m_preview and other widgets made further down, so no quantity may
        // change before the constructor has built them. The initial "0" is passed to the field's
        // constructor, ahead of this connection.
        connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
        if (!serialsOf(line).isEmpty()) {
            // The quantity of a serial line is not typed; setChosenSerials writes the number of
            // chosen serials into this field.
            field->setEnabled(false);
            auto *choose = new QPushButton(card);
            MaterialIcons::setButtonIcon(choose, QStringLiteral("qr_code"), ThemePalette::color(ThemeColor::Primary),
                                         QString());
            connect(choose, &QPushButton::clicked, this, [this, id] { selectSerials(id); });
            row->addWidget(choose);
            m_serialButtons.insert(id, choose);
        }
        cardLayout->addLayout(row);
        QLabel *error = errorLabel(card);
        cardLayout->addWidget(error);
        m_quantityErrors.insert(id, error);
        layout->addWidget(card);
    }

    auto *form = new QFormLayout;
    m_reason = new QLineEdit(content);
    m_reason->setToolTip(QStringLiteral("Return reason"));
    m_reasonError = errorLabel(content);
    auto *reasonBox = new QVBoxLayout;
    reasonBox->addWidget(m_reason);
    reasonBox->addWidget(m_reasonError);
    form->addRow(QStringLiteral("Return reason"), reasonBox);
    m_credit = new QRadioButton(QStringLiteral("Keep as credit"), content);
    m_refund = new QRadioButton(QStringLiteral("Immediate refund"), content);
    m_credit->setChecked(true);
    auto *group = new QButtonGroup(content);
    group->addButton(m_credit);
    group->addButton(m_refund);
    auto *settlement = new QHBoxLayout;
    settlement->addWidget(m_credit);
    settlement->addWidget(m_refund);
    settlement->addStretch();
    form->addRow(QStringLiteral("Settlement"), settlement);
    // The supplier answers a purchase return with a credit note; its number
    // is what the GSTR-2B statement lists the note under.
    if (!sale) {
        m_reference = new QLineEdit(content);
        m_reference->setObjectName(QStringLiteral("return-supplier-note"));
        form->addRow(QStringLiteral("Supplier's credit note number (optional)"), m_reference);
    }
    layout->addLayout(form);
    // One connection covers both choices: the buttons exclude each other, so picking credit
    // switches m_refund off and that emits toggled too.
    connect(m_refund, &QRadioButton::toggled, this, [this] { refresh(); });

    m_refundFields = new QWidget(content);
    auto *refundForm = new QFormLayout(m_refundFields);
    refundForm->setContentsMargins(0, 0, 0, 0);
    m_mode = new QComboBox(m_refundFields);
    m_mode->addItems({QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank")});
    refundForm->addRow(QStringLiteral("Refund payment mode"), m_mode);
    // For a sale the reference belongs to the refund and is hidden together with the payment mode;
    // for a purchase it was made in the main form and shows under either settlement. One of the
    // two branches runs for each kind, so setSaving and save use m_reference without a null check.
    if (sale) {
        m_reference = new QLineEdit(m_refundFields);
        refundForm->addRow(QStringLiteral("Refund reference (optional)"), m_reference);
    }
    layout->addWidget(m_refundFields);

    auto *preview = new QFrame(content);
    preview->setObjectName(QStringLiteral("return-preview"));
    preview->setStyleSheet(
        ThemePalette::cardStyle(QStringLiteral("return-preview"), ThemeColor::InfoTint, ThemeColor::InfoBorder));
    auto *previewLayout = new QVBoxLayout(preview);
    // The loop variable is a reference to the pointer, so each new label is stored in m_preview
    // itself; a plain copy would leave the array null and refresh would dereference it.
    for (QLabel *&label : m_preview) {
        label = new QLabel(preview);
        previewLayout->addWidget(label);
    }
    layout->addWidget(preview);
    m_error = errorLabel(content);
    layout->addWidget(m_error);
    m_save = new QPushButton(QStringLiteral("Save Return"), content);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(m_save);
    layout->addStretch();

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Has to come last, as it needs the widgets built above. It hides the refund fields for the
    // initial credit choice and gives the preview labels and serial buttons their first text.
    refresh();
}

// What can still be returned: a line of 10 with 3 already returned leaves 7.
qint64 ReturnEntryPage::remaining(const QVariantMap &line) const
{
    return whole(line.value(QStringLiteral("quantity"))) - whole(line.value(QStringLiteral("returned_quantity")));
}

// Text that is not a whole number, or an id without a field, counts as 0. That suits the running
// total, but it hides bad input, so validate parses the text again for itself.
qint64 ReturnEntryPage::quantity(qint64 lineId) const
{
    QLineEdit *field = m_quantities.value(lineId);
    bool ok = false;
    const qint64 value = field ? field->text().trimmed().toLongLong(&ok) : 0;
    return ok ? value : 0;
}

// A quantity outside 1 to the line's remaining adds nothing, so the preview keeps working while
// the user types. With 7 remaining, typing 8 drops that line from the total until it is corrected.
qint64 ReturnEntryPage::totalPaise() const
{
    qint64 total = 0;
    for (const QVariantMap &line : m_lines) {
        const qint64 q = quantity(whole(line.value(QStringLiteral("id"))));
        if (q <= 0 || q > remaining(line))
            continue;
        // The line total is converted to paise before the rules see it, so the sum is kept in
        // integers.
        const qint64 amount = Money::toPaise(Lenient::toDouble(line.value(QStringLiteral("total"))));
        try {
            total += ReturnRules::component(whole(line.value(QStringLiteral("returned_quantity"))), amount,
                                            whole(line.value(QStringLiteral("quantity"))), q);
        } catch (const std::exception &) {
            // A line the rules refuse adds nothing; the save shows why.
        }
    }
    return total;
}

void ReturnEntryPage::refresh()
{
    m_refundFields->setVisible(m_refund->isChecked());
    const qint64 total = totalPaise();
    ReturnSettlementAmounts amounts;
    // Below one paisa settle is not called and the preview shows the default amounts.
    if (total >= 1) {
        // A negative due or refundable sum is raised to 0 before it reaches settle.
        amounts =
            ReturnRules::settle(m_refund->isChecked() ? ReturnSettlement::immediateRefund : ReturnSettlement::credit,
                                std::max<qint64>(0, m_outstanding), std::max<qint64>(0, m_refundable), total);
    }
    m_preview[0]->setText(QStringLiteral("Return total: ") + MoneyText::screenPaise(std::max<qint64>(0, total)));
    m_preview[1]->setText(QStringLiteral("Bill due reduction: ") + MoneyText::screenPaise(amounts.dueReductionPaise));
    m_preview[2]->setText(QStringLiteral("Credit: ") + MoneyText::screenPaise(amounts.creditPaise));
    m_preview[3]->setText(
        (m_kind == ReturnKind::sale ? QStringLiteral("Refund paid: ") : QStringLiteral("Refund received: ")) +
        MoneyText::screenPaise(amounts.refundPaise));
    // A line with no stored choice yields an empty list here, so its button reads "Select serials
    // (0)".
    for (auto it = m_serialButtons.cbegin(); it != m_serialButtons.cend(); ++it)
        it.value()->setText(QStringLiteral("Select serials (%1)").arg(m_serials.value(it.key()).size()));
}

QStringList ReturnEntryPage::previewTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_preview)
        texts << label->text();
    return texts;
}

// isVisibleTo asks whether the label would show if the page did, so the answer does not depend on
// the page being on screen.
QString ReturnEntryPage::errorText() const
{
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

// isHidden reflects an explicit hide, so this too works before the page is shown. An unknown line
// id gives an empty text.
QString ReturnEntryPage::fieldError(qint64 lineId) const
{
    QLabel *label = m_quantityErrors.value(lineId);
    return label && !label->isHidden() ? label->text() : QString();
}

QString ReturnEntryPage::reasonError() const
{
    return m_reasonError->isHidden() ? QString() : m_reasonError->text();
}

// Goes through all lines and the reason without stopping at the first error, so each message is
// set or cleared in the same pass. With 7 remaining, "8", "-1", "abc" and an empty field all give
// "Enter 0 to 7". A quantity of 0 passes, and save checks that at least one line has more.
bool ReturnEntryPage::validate()
{
    bool valid = true;
    for (const QVariantMap &line : std::as_const(m_lines)) {
        const qint64 id = whole(line.value(QStringLiteral("id")));
        bool ok = false;
        const qint64 typed = m_quantities.value(id)->text().trimmed().toLongLong(&ok);
        QString error;
        if (!ok || typed < 0 || typed > remaining(line))
            error = QStringLiteral("Enter 0 to %1").arg(remaining(line));
        else if (!serialsOf(line).isEmpty() && typed != m_serials.value(id).size())
            error = QStringLiteral("Choose the serials for this quantity");
        showError(m_quantityErrors.value(id), error);
        valid = valid && error.isEmpty();
    }
    const bool reasonGiven = !m_reason->text().trimmed().isEmpty();
    showError(m_reasonError, reasonGiven ? QString() : QStringLiteral("Enter a reason"));
    return valid && reasonGiven;
}

// m_saving also makes canGoBack false, so the flag and the disabled widgets have to change
// together.
void ReturnEntryPage::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Save Return"));
    m_reason->setEnabled(!saving);
    m_credit->setEnabled(!saving);
    m_refund->setEnabled(!saving);
    m_mode->setEnabled(!saving);
    m_reference->setEnabled(!saving);
    // A line with a serial button keeps its field disabled after unlocking too; enabling every
    // field would let the user type a number that differs from the chosen serials.
    for (auto it = m_quantities.cbegin(); it != m_quantities.cend(); ++it)
        it.value()->setEnabled(!saving && !m_serialButtons.contains(it.key()));
    for (QPushButton *button : std::as_const(m_serialButtons))
        button->setEnabled(!saving);
}

void ReturnEntryPage::save()
{
    if (m_saving || !validate())
        return;
    ReturnEntryInput input;
    input.requestKey = m_requestKey;
    input.returnDate = m_returnDate;
    input.reason = m_reason->text().trimmed();
    input.settlement = m_refund->isChecked() ? ReturnSettlement::immediateRefund : ReturnSettlement::credit;
    input.paymentMode = m_mode->currentText();
    input.reference = m_reference->text().trimmed();
    // validate has already checked the range of each quantity, so the remaining filter is to leave
    // out lines at 0. A line without serials gets an empty serial list.
    for (const QVariantMap &line : std::as_const(m_lines)) {
        const qint64 id = whole(line.value(QStringLiteral("id")));
        const qint64 q = quantity(id);
        if (q > 0)
            input.lines.append(ReturnLineRequest{id, q, m_serials.value(id)});
    }
    // The total can be 0 although lines were collected, because totalPaise skips a line the rules
    // refuse; such a return is stopped here before the form is locked.
    if (input.lines.isEmpty() || totalPaise() <= 0) {
        showError(m_error, QStringLiteral("Enter at least one return quantity"));
        return;
    }
    setSaving(true);
    showError(m_error, QString());
    // The callback is outside code and may end with this page destroyed, so members are touched
    // again after it only when self is still set.
    QPointer<ReturnEntryPage> self = this;
    try {
        m_onSave(input);
    } catch (const std::exception &error) {
        if (!self)
            return;
        // A refusal of ours shows its sentence alone.
        showError(m_error, ScreenFailure::sentence(error));
        setSaving(false);
        return;
    }
    if (!self)
        return;
    // Unlocked before the stack is asked to finish the page, as canGoBack refuses while m_saving
    // is set.
    setSaving(false);
    // Works when the page is a direct child of the PageStack; under another parent it stays open.
    // The value true reaches the callback given to push, where the history page takes it as the
    // sign to reload.
    if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
        stack->finish(this, true);
}

// Replaces the earlier choice as a whole. The serials are stored before the field is changed,
// because setText can run refresh at once and that reads m_serials for the button caption.
void ReturnEntryPage::setChosenSerials(qint64 lineId, const QList<qint64> &serialIds)
{
    m_serials.insert(lineId, serialIds);
    if (QLineEdit *field = m_quantities.value(lineId))
        field->setText(QString::number(serialIds.size()));
    // Needed when the count stays the same: swapping one serial for another leaves the text at
    // "1", so textChanged does not fire.
    refresh();
}

void ReturnEntryPage::selectSerials(qint64 lineId)
{
    QVariantMap line;
    for (const QVariantMap &candidate : std::as_const(m_lines))
        if (whole(candidate.value(QStringLiteral("id"))) == lineId)
            line = candidate;
    // The dialog edits this copy, so Cancel leaves the stored choice untouched.
    QList<qint64> chosen = m_serials.value(lineId);
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("return-serials-dialog"));
    dialog.setWindowTitle(QStringLiteral("Select returned serials"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *title = new QLabel(QStringLiteral("Select returned serials"), &dialog);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    for (const QVariant &value : serialsOf(line)) {
        const QVariantMap serial = value.toMap();
        const qint64 id = whole(serial.value(QStringLiteral("id")));
        // The label falls back from serial number to barcode to id, so a checkbox is not left
        // without a name.
        QString label = RowValue::text(serial, QStringLiteral("serial_number"));
        if (label.isEmpty())
            label = RowValue::text(serial, QStringLiteral("barcode"));
        if (label.isEmpty())
            label = QString::number(id);
        auto *box = new QCheckBox(label, &dialog);
        box->setChecked(chosen.contains(id));
        // Connected after setChecked, so restoring the earlier ticks does not run the handler.
        // chosen is captured by reference, which works because it is declared before dialog and
        // therefore outlives it. Newly ticked serials go to the end, so the list follows the order
        // of ticking.
        connect(box, &QCheckBox::toggled, &dialog, [&chosen, id](bool on) {
            if (on && !chosen.contains(id))
                chosen.append(id);
            else if (!on)
                chosen.removeAll(id);
        });
        layout->addWidget(box);
    }
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *use = buttons->addButton(QStringLiteral("Use selected"), QDialogButtonBox::AcceptRole);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(use, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    QPointer<ReturnEntryPage> self = this;
    if (dialog.exec() == QDialog::Accepted && self)
        setChosenSerials(lineId, chosen);
}

} // namespace erp

#include "moc_return_entry_page.cpp"
