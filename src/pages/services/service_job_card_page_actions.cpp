/*
 * Runs the job card form's actions: it takes over the values the form opens with, checks and saves
 * the card, stores its login details, and then prints, exports, previews or sends it. In a save
 * the form is checked, its fields are gathered into one map, the store commits that map, and the
 * returned card goes into m_held. The print, PDF, preview and WhatsApp actions read m_held rather
 * than the widgets, so they do nothing before the first save and show no unsaved edits. m_loading
 * and m_saving hold back a save. Printing, PDF export, the serial picker and the save callback may
 * outlast the page, so a QPointer is checked after them.
 */
#include "pages/services/service_job_card_page.h"

#include "pages/services/service_job_card_checklist_section.h"

#include "database/customers/customer_selection_required.h"
#include "database/database_helper.h"
#include "database/sales/customer_document_store.h"
#include "database/service/service_job_card_credential_store.h"
#include "database/service/service_job_card_store.h"
#include "database/service/service_serial_search_store.h"
#include "models/customers/whatsapp_number.h"
#include "models/service/job_card_confirmation_message.h"
#include "models/service/job_card_credential_rules.h"
#include "models/service/service_job_card_credential.h"
#include "models/service/service_job_card_form_rules.h"
#include "models/service/service_job_card_notes.h"
#include "models/service/service_whatsapp_link.h"
#include "pages/services/service_job_card_management_page.h"
#include "pages/services/service_job_card_preview_page.h"
#include "pages/services/service_serial_picker_dialog.h"
#include "platform/desktop_url_launcher.h"
#include "services/printing/service_job_card_print_service.h"
#include "services/service/job_card_credential_cipher.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/job_card_credential_input_fields.h"
#include "widgets/job_card_save_notice.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_print_dialog_service.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace erp {

namespace {

using Rules = ServiceJobCardFormRules;
using Field = JobCardCredentialInputFields::Field;

constexpr int kNoticeMs = 4000;

// Keeps "no id" apart from an id of 0: a value that does not count as present gives nullopt, so
// the store is told of no lead or quotation instead of number 0.
std::optional<qint64> wholeNumber(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!Lenient::isPresent(value))
        return std::nullopt;
    return Lenient::toInt(value);
}

} // namespace

// Fills only the empty slots, so an action handed in by the opener stays. It has to run before
// printing, PDF export or WhatsApp, which call their action without testing it: calling an empty
// std::function throws std::bad_function_call.
void ServiceJobCardPage::fillSystemActions()
{
    QPointer<ServiceJobCardPage> self(this);
    if (!m_actions.printJobCard)
        m_actions.printJobCard = [self](const QVariantMap &jobCard) {
            SystemPrintDialogService dialog(self);
            return ServiceJobCardPrintService::printJobCard(jobCard, self->m_session, DatabaseHelper::instance(),
                                                            dialog);
        };
    if (!m_actions.saveJobCardPdf)
        m_actions.saveJobCardPdf = [self](const QVariantMap &jobCard) {
            return ServiceJobCardPrintService::saveJobCardPdf(jobCard, self->m_session, DatabaseHelper::instance());
        };
    if (!m_actions.openUrl)
        m_actions.openUrl = [](const QUrl &url) {
            DesktopUrlLauncher launcher;
            return launcher.openUrl(url);
        };
}

// Does nothing when the page was built without a stack. The new screen gets the same stack, so it
// can push further screens itself.
void ServiceJobCardPage::openWorkspaceOnStack(const QString &search)
{
    if (m_stack)
        m_stack->push(new ServiceJobCardManagementPage(m_session, m_database, m_stack, search));
}

void ServiceJobCardPage::openPreviewOnStack(const QVariantMap &jobCard)
{
    if (m_stack)
        m_stack->push(new ServiceJobCardPreviewPage(m_session, jobCard, m_stack));
}

// Ends the loading state on the good path and in the handler alike, because saveJobCard() refuses
// to run while m_loading is set. With an empty prefill nothing is looked up or filled in, and only
// the flag and the refresh remain.
void ServiceJobCardPage::loadCustomers()
{
    // Only the prefilled customer is read; the customer block looks the rest
    // up as the user types.
    try {
        const std::optional<qint64> customerId = wholeNumber(m_prefill, QStringLiteral("customer_id"));
        std::optional<Customer> found;
        if (customerId)
            found = m_customerLookup.customerById(*customerId);
        m_loading = false;
        if (!m_prefill.isEmpty()) {
            // An id that finds no customer is treated like no id at all: the prefilled name,
            // mobile, address, email and GST text make a fresh customer, and
            // m_prefillCustomerChosen stays false.
            if (found) {
                m_customer->prefill(*found);
                m_prefillCustomerChosen = true;
            } else {
                const auto text = [this](const char *key) {
                    return Lenient::toText(m_prefill.value(QLatin1String(key)));
                };
                Customer fresh(text("customer_name"), text("customer_mobile"), text("customer_address"),
                               text("customer_email"), text("customer_gst"));
                m_customer->prefill(fresh);
            }
            applyInitialData();
        }
    } catch (const std::exception &error) {
        m_loading = false;
        // The page is read while it is built, before its opener shows it:
        // the notice waits for the window it will be shown in.
        QTimer::singleShot(0, this,
                           [this, text = ScreenFailure::text(QStringLiteral("Could not load customers: "), error)] {
                               showError(text);
                           });
    }
    refresh();
}

// Category and job type are taken only when they are among the known choices; otherwise the
// current ones stay. Product and estimate are set in any case, so a prefill without them replaces
// what those fields held.
void ServiceJobCardPage::applyInitialData()
{
    const QString category = Lenient::toText(m_prefill.value(QStringLiteral("service_category")));
    // The category must match a known one exactly, while the job type below is trimmed before it
    // is compared.
    if (Rules::categories().contains(category))
        m_category = category;
    const QString jobType = RowValue::trimmedText(m_prefill, QStringLiteral("job_type"));
    if (Rules::jobTypes().contains(jobType))
        m_jobType = jobType;
    // A converted quotation or lead starts as a newly received job, whatever status its own values
    // carry.
    m_jobStatus = Rules::kNewReceived;
    m_product->setText(Lenient::toText(m_prefill.value(QStringLiteral("product_or_project"))));
    m_estimate->setText(Rules::formatInitialAmount(m_prefill.value(QStringLiteral("estimate_amount"))));
    m_estimateSource = RowValue::trimmedText(m_prefill, QStringLiteral("estimate_source"));
    m_carriedNotes = Rules::carriedNotes(m_prefill);
    const QVariant items = m_prefill.value(QStringLiteral("quotation_items"));
    // Only a QVariantList is accepted; any other type leaves m_quotationItems as it was. Entries
    // that are not maps are skipped, so a list of a map, a string and a map gives two items.
    if (items.metaType().id() == QMetaType::QVariantList) {
        m_quotationItems.clear();
        for (const QVariant &item : items.toList()) {
            if (item.metaType().id() == QMetaType::QVariantMap)
                m_quotationItems.append(item.toMap());
        }
    }
}

// The checklist lives in the section and the page keeps no copy. saveJobCard() calls this too, not
// only the button.
void ServiceJobCardPage::addChecklistItem()
{
    m_section->addItem();
}

void ServiceJobCardPage::removeChecklistItem(int index)
{
    m_section->removeItem(index);
}

// Built from the checklist at each call, so it follows items added or removed since the last save.
QString ServiceJobCardPage::complaintText() const
{
    return Rules::complaintText(checklistItems());
}

// Joins three sources: the notes carried over from the prefill, the technician's note and the
// checklist. The items are passed with their text only; their other two members stay empty.
QString ServiceJobCardPage::notesText() const
{
    QList<ServiceJobCardChecklistItem> items;
    for (const QString &text : checklistItems())
        items.append({text, std::nullopt, QString()});
    return ServiceJobCardNotes::formNotes(m_carriedNotes.trimmed(), m_technicianNote->toPlainText(), items);
}

// Goes through all its checks instead of stopping at the first problem, so a blank product and a
// wrong advance are marked in the same attempt.
bool ServiceJobCardPage::validateForm()
{
    bool valid = true;
    // Drops the last two characters of the label, so a label such as "Product *" gives "Product is
    // required". The label must keep a two-character ending, or the message loses part of the
    // name; chopped() also needs at least two characters to be there.
    const QString productName = m_productLabel->text().chopped(2);
    const bool productBlank = m_product->text().trimmed().isEmpty();
    m_productError->setText(productName + QStringLiteral(" is required"));
    m_productError->setVisible(productBlank);
    valid = valid && !productBlank;
    const std::optional<QString> advanceProblem = Rules::advanceError(estimate(), advance());
    m_advanceError->setText(advanceProblem.value_or(QString()));
    m_advanceError->setVisible(advanceProblem.has_value());
    valid = valid && !advanceProblem;
    // A customer already chosen skips the check of the typed fields. The result is computed on its
    // own line so that an earlier problem does not short-circuit it.
    const bool customerValid = m_customer->isChosen() || m_customerFields->validate();
    return valid && customerValid;
}

// Gathers the card's values under the names the store and the held card use. The customer is not
// among them: saveJobCard() passes it separately as a draft. Estimate and advance are read once
// each, so the balance is worked out from the very amounts stored beside it.
QVariantMap ServiceJobCardPage::jobCardValues() const
{
    const double estimated = estimate();
    const double paid = advance();
    QVariantMap values;
    values.insert(QStringLiteral("service_category"), m_category);
    values.insert(QStringLiteral("job_type"), m_jobType);
    values.insert(QStringLiteral("product_or_project"), m_product->text().trimmed());
    values.insert(QStringLiteral("serial_number"), m_section->serialText().trimmed());
    values.insert(QStringLiteral("complaint"), complaintText());
    values.insert(QStringLiteral("estimate_amount"), estimated);
    values.insert(QStringLiteral("advance_amount"), paid);
    values.insert(QStringLiteral("balance_amount"), Rules::balance(estimated, paid));
    values.insert(QStringLiteral("advance_payment_mode"), m_paymentChoice->currentText());
    values.insert(QStringLiteral("advance_payment_reference"), m_reference->text().trimmed());
    values.insert(QStringLiteral("estimate_date"), Timestamp::of(m_estimateDate));
    values.insert(QStringLiteral("created_at"), Timestamp::of(m_jobCardDate));
    values.insert(QStringLiteral("delivery_date"), Timestamp::of(m_deliveryDate));
    // Stored as 24-hour text without seconds: five past two in the afternoon becomes "14:05". An
    // invalid time gives an empty string.
    values.insert(QStringLiteral("delivery_time"), m_deliveryTime.toString(QStringLiteral("HH:mm")));
    values.insert(QStringLiteral("job_status"), m_jobStatus);
    values.insert(QStringLiteral("warranty_status"), m_warrantyChoice->currentText());
    values.insert(QStringLiteral("service_location"), m_locationChoice->currentText());
    values.insert(QStringLiteral("technician"), m_technician->text().trimmed());
    values.insert(QStringLiteral("accessories"), m_accessories->toPlainText().trimmed());
    values.insert(QStringLiteral("notes"), notesText());
    // The form has no invoice fields, so an update hands back what the held card says; without
    // this it would overwrite the invoice link with blanks. A new card gets an empty number and
    // "Not Invoiced".
    const QString invoiceNumber = m_held ? Lenient::toText(m_held->value(QStringLiteral("invoice_number"))) : QString();
    QString invoiceStatus = m_held ? Lenient::toText(m_held->value(QStringLiteral("invoice_status"))) : QString();
    if (invoiceStatus.isEmpty())
        invoiceStatus = QStringLiteral("Not Invoiced");
    values.insert(QStringLiteral("invoice_number"), invoiceNumber);
    values.insert(QStringLiteral("invoice_status"), invoiceStatus);
    // This stamp is what refuseIfChangedElsewhere() compares at the next save, so it must be
    // renewed with each write.
    values.insert(QStringLiteral("updated_at"), Timestamp::of(m_session.now()));
    return values;
}

void ServiceJobCardPage::refuseIfChangedElsewhere(qint64 jobCardId) const
{
    // The form sends its own status and notes: writing them over a card that
    // moved on elsewhere would set it back and drop its completion.
    const std::optional<Row> stored = ServiceJobCardStore(m_database).getServiceJobCard(jobCardId);
    if (!stored)
        return; // the store answers "Job Card no longer exists."
    // Any difference counts, not only a later time, because the two stamps are compared as text.
    // m_held must be set here; the caller makes sure by calling only when it has a held id.
    if (Lenient::toText(stored->value(QStringLiteral("updated_at"))) !=
        Lenient::toText(m_held->value(QStringLiteral("updated_at"))))
        throw StateError(
            QStringLiteral("This Job Card was changed after it was saved here. Open it from Job Card Management."));
}

// Runs after the card is committed, because the logins are filed under its id and number. A
// category without logins removes what was stored for the card, so changing the category leaves no
// old logins behind.
void ServiceJobCardPage::writeLogins(qint64 jobCardId, const QString &number)
{
    ServiceJobCardCredentialStore store(m_database, JobCardCredentialCipher::instance(m_session));
    if (!JobCardCredentialRules::supports(m_category)) {
        store.remove(jobCardId);
        return;
    }
    const bool cctv = m_category == Rules::kCctv;
    ServiceJobCardCredential details;
    details.username = m_credentials->text(cctv ? Field::DvrUserId : Field::ComputerLoginId);
    // CCTV takes the DVR password and a computer its own password; any other supported category
    // falls through to the mobile PIN. The user name above has just two sources: the DVR user for
    // CCTV, the computer login for the rest.
    details.password = m_credentials->text(cctv                             ? Field::DvrPassword
                                           : m_category == Rules::kComputer ? Field::ComputerPassword
                                                                            : Field::MobilePin);
    // These three fields and the pattern are read for each supported category, not just for CCTV.
    details.videoEncryptionPassword = m_credentials->text(Field::VideoPassword);
    details.cctvMobileLoginId = m_credentials->text(Field::CctvMobileLoginId);
    details.cctvMobileLoginPassword = m_credentials->text(Field::CctvMobileLoginPassword);
    details.pattern = m_pattern;
    store.save(jobCardId, number, m_category, details);
}

// The checks come before setSaving(true), so a refusal can simply return with no busy state to
// undo. From there on both success and a caught failure run down to setSaving(false), unless the
// page itself is gone.
void ServiceJobCardPage::saveJobCard()
{
    if (m_saving || m_loading)
        return;
    if (!validateForm())
        return;
    // Takes in an item still being typed before the list is tested for being empty. It follows
    // validateForm(), so a form refused there leaves the checklist alone.
    addChecklistItem();
    if (checklistItems().isEmpty()) {
        showNotice(QStringLiteral("Add at least one Service Complaint Checklist item."));
        return;
    }
    // The pattern is tested only for categories that show it, so one left over from another
    // category cannot block the save.
    if (JobCardCredentialRules::showsPattern(m_category)) {
        if (const std::optional<QString> problem = JobCardCredentialRules::patternError(m_pattern)) {
            showError(*problem);
            return;
        }
    }
    if (const std::optional<QString> problem = m_customer->validationError()) {
        showNotice(*problem);
        return;
    }
    // A line edit that loses focus emits editingFinished, so handlers of the field being edited
    // run before the values are read.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    setSaving(true);
    QPointer<ServiceJobCardPage> self(this);
    // Read before m_held is replaced below; afterwards a first save could no longer be told from
    // an update, and the message would say "updated" for both.
    const bool wasHeld = m_held.has_value();
    try {
        // Judged by the held card, trimmed and in any letter case, so "Cancelled" and "CANCELLED"
        // are both refused. The throw ends in the handler below like any other failure.
        if (m_held &&
            RowValue::trimmedText(*m_held, QStringLiteral("job_status")).toUpper() == QLatin1String("CANCELLED"))
            throw StateError(QStringLiteral("Cancelled Job Cards cannot be edited."));
        const QVariantMap values = jobCardValues();
        // Decides what the store does: no id writes a new card, an id updates that one.
        const std::optional<qint64> heldId =
            m_held ? std::optional<qint64>(Lenient::toInt(m_held->value(QStringLiteral("id")))) : std::nullopt;
        if (heldId)
            refuseIfChangedElsewhere(*heldId);
        const CustomerDocumentResult result =
            CustomerDocumentStore(m_database)
                .saveJobCard(wholeNumber(m_prefill, QStringLiteral("crm_lead_id")), m_customer->draft(), heldId,
                             m_session.defaultBranch(), wholeNumber(m_prefill, QStringLiteral("quotation_id")),
                             m_quotationItems, values);
        const QVariantMap saved = result.document;
        // Committed: from here on the form holds this card, so a retry after
        // a failure below updates it instead of writing a second one.
        m_held = saved;
        // Puts the customer as the store returned it into the customer block, so the next save's
        // draft starts from that record.
        m_customer->select(result.customer);
        const qint64 savedId = Lenient::toInt(saved.value(QStringLiteral("id")));
        const QString number = RowValue::trimmedText(saved, QStringLiteral("job_card_number"));
        std::optional<QString> loginFailure;
        if (savedId > 0) {
            // Has its own handler because the card is already committed: a failure here must not
            // be reported as "Could not save Job Card", nor stop the ledger sync and the callback
            // that follow.
            try {
                writeLogins(savedId, number);
            } catch (const std::exception &error) {
                loginFailure = ScreenFailure::text(error);
            }
        }
        m_session.customerLedgerSync().customerAccountChanged(result.customer.id.value_or(0));
        // The opener's callback may close this page, so no member is touched after it until the
        // pointer has been checked.
        if (m_onSaved)
            m_onSaved(saved);
        if (!self)
            return;
        if (loginFailure) {
            showError(QStringLiteral("Job Card %1 saved, but its login details could not be saved: %2")
                          .arg(number, *loginFailure));
        } else {
            const QString message = QStringLiteral("Job Card ") + number + QLatin1Char(' ') +
                                    (wasHeld ? QStringLiteral("updated") : QStringLiteral("saved")) +
                                    QStringLiteral(" successfully.");
            // The notice's action can be clicked long after this function has returned, so it
            // checks the page again and carries its own copy of the number.
            showJobCardSaveNotice(this, message, [self, number] {
                if (self && self->m_actions.openWorkspace)
                    self->m_actions.openWorkspace(number);
            });
        }
    } catch (const CustomerSelectionRequired &required) {
        // The store wants an existing customer picked from the matches. Nothing is saved again
        // here after the choice; the user has to press save once more.
        if (self)
            m_customer->chooseExisting(this, required.matches());
    } catch (const std::exception &error) {
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Could not save Job Card: "), error));
    }
    if (self)
        setSaving(false);
}

// canGoBack() reads this flag, so the page cannot be left through it while a save is running.
void ServiceJobCardPage::setSaving(bool saving)
{
    m_saving = saving;
    refresh();
}

void ServiceJobCardPage::selectServiceSerial()
{
    if (m_saving)
        return;
    QPointer<ServiceJobCardPage> self(this);
    try {
        // Asked first so that the user gets a notice instead of an empty picker.
        if (!ServiceSerialSearchStore(m_database).hasAny()) {
            showNotice(QStringLiteral("No product serial / barcode records found."));
            return;
        }
    } catch (const std::exception &error) {
        showError(ScreenFailure::text(QStringLiteral("Could not load product serials: "), error));
        return;
    }
    std::optional<Row> chosen;
    if (m_serialPicker) {
        chosen = m_serialPicker(selectedSerial());
    } else {
        ServiceSerialPickerDialog dialog(m_database, selectedSerial(), this);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.choice();
    }
    // The picker may run its own event loop, during which the page can be destroyed. A cancelled
    // picker leaves both the product and the serial as they were.
    if (!self || !chosen)
        return;
    // The serial's product name replaces whatever was typed. clearServiceSerial() does not undo
    // this: it takes away the serial and leaves the product text.
    m_product->setText(RowValue::trimmedText(*chosen, QStringLiteral("product_name")));
    m_section->setSerial(*chosen);
    refresh();
}

void ServiceJobCardPage::clearServiceSerial()
{
    m_section->setSerial(std::nullopt);
    refresh();
}

void ServiceJobCardPage::sendJobCardWhatsApp()
{
    if (!m_held)
        return;
    try {
        const QString message = JobCardConfirmationMessage::text(m_session.company().businessName(), *m_held);
        const QString digits = WhatsAppNumber::digits(RowValue::trimmedText(*m_held, QStringLiteral("mobile_number")));
        if (digits.isEmpty()) {
            showNotice(QStringLiteral("Customer mobile number is not available."));
            return;
        }
        // There is no success notice, because a true answer says only that the link was handed
        // over, not that a message was sent.
        if (!m_actions.openUrl(ServiceWhatsAppLink::link(ServiceWhatsAppLink::kDefaultHost, digits, message)))
            showError(QStringLiteral("Could not open WhatsApp."));
    } catch (const std::exception &error) {
        showError(ScreenFailure::text(QStringLiteral("Could not open WhatsApp: "), error));
    }
}

void ServiceJobCardPage::printJobCard()
{
    if (!m_held)
        return;
    QPointer<ServiceJobCardPage> self(this);
    // A copy, because the print dialog may outlast the page and its m_held. Closing the dialog
    // without printing returns false and shows no notice.
    const QVariantMap jobCard = *m_held;
    try {
        const bool printed = m_actions.printJobCard(jobCard);
        if (self && printed)
            showSuccess(QStringLiteral("Job Card sent to printer."));
    } catch (const std::exception &error) {
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Could not print Job Card: "), error));
    }
}

void ServiceJobCardPage::saveJobCardPdf()
{
    if (!m_held)
        return;
    QPointer<ServiceJobCardPage> self(this);
    const QVariantMap jobCard = *m_held;
    try {
        const QString path = m_actions.saveJobCardPdf(jobCard);
        if (self)
            showSuccess(QStringLiteral("Job Card PDF saved:\n") + path);
    } catch (const std::exception &error) {
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Could not save Job Card PDF: "), error));
    }
}

void ServiceJobCardPage::openPreview()
{
    if (m_held && m_actions.openPreview)
        m_actions.openPreview(*m_held);
}

// Opens the workspace with the held card's number as its search text, the same way the notice
// after a save does.
void ServiceJobCardPage::openThisJobCard()
{
    if (m_held && m_actions.openWorkspace)
        m_actions.openWorkspace(RowValue::trimmedText(*m_held, QStringLiteral("job_card_number")));
}

void ServiceJobCardPage::showNotice(const QString &text)
{
    SnackBar::showWarning(this, text, kNoticeMs);
}

void ServiceJobCardPage::showError(const QString &text)
{
    SnackBar::showError(this, text, kNoticeMs);
}

void ServiceJobCardPage::showSuccess(const QString &text)
{
    SnackBar::showSuccess(this, text, kNoticeMs);
}

} // namespace erp
