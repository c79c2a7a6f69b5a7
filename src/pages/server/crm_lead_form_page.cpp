/*
 * Shows one scrolling form for creating or editing a lead and sends it to the server. The fields
 * start from ServerCrmLeadForm::startValues(); save() reads them back through entered(), checks
 * them locally, then starts a create or an update whose outcome arrives later in one of two
 * handlers. Two flags steer the page: m_saving while a request is under way, and m_locked after a
 * create that may have reached the server. applyState() carries both over to the widgets, so it
 * has to follow every change of either flag. A successful save, or leaving a locked form, hands a
 * true or false result to the enclosing PageStack.
 */
#include "pages/server/crm_lead_form_page.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_crm_calls.h"
#include "models/server/server_crm_lead_form.h"
#include "models/server/server_crm_values.h"
#include "pages/crm/crm_form_fields.h"
#include "widgets/filled_button.h"
#include "widgets/guarded_continuation.h"
#include "widgets/material_icons.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/scrolling_form.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

CrmLeadFormPage::CrmLeadFormPage(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client,
                                 std::optional<nlohmann::ordered_json> lead, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_client(std::move(client)),
      m_lead(std::move(lead))
{
    setObjectName(QStringLiteral("crm-lead-form"));
    const ServerCrmLeadForm start = ServerCrmLeadForm::startValues(m_lead);
    QWidget *form = nullptr;
    QVBoxLayout *column = ScrollingForm::build(
        this, isEditing() ? QStringLiteral("Edit Server CRM Lead") : QStringLiteral("New Server CRM Lead"), &form);
    // Returns the wrapper around caption and control, so that a caller can add a message to it or
    // hide both together.
    const auto add = [column](const QString &caption, QWidget *control) {
        QWidget *field = CrmFormFields::field(caption, control);
        column->addWidget(field);
        return field;
    };

    // The fields appear in the order of these add() calls. The helpers line(), lines() and
    // dropdown() also enter each control in m_inputs, which is how applyState() reaches it.
    m_name = line("lead-name", start.name);
    QWidget *nameField = add(QStringLiteral("Customer / Lead Name"), m_name);
    m_nameError = new QLabel(QStringLiteral("Name is required."), nameField);
    m_nameError->setObjectName(QStringLiteral("lead-name-error"));
    m_nameError->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_nameError->hide();
    nameField->layout()->addWidget(m_nameError);
    m_mobile = line("lead-mobile", start.mobile);
    add(QStringLiteral("Mobile"), m_mobile);
    m_whatsapp = line("lead-whatsapp", start.whatsapp);
    add(QStringLiteral("WhatsApp"), m_whatsapp);
    m_address = lines("lead-address", start.address, 2);
    add(QStringLiteral("Address"), m_address);
    m_requirement = lines("lead-requirement", start.requirement, 3);
    add(QStringLiteral("Requirement"), m_requirement);
    m_department = dropdown("lead-department", ServerCrmLeadForm::departments(), start.department);
    add(QStringLiteral("Department"), m_department);
    m_leadSource = line("lead-source", start.leadSource);
    add(QStringLiteral("Lead Source"), m_leadSource);
    m_leadSourceDetail = line("lead-source-detail", start.leadSourceDetail);
    add(QStringLiteral("Lead Source Detail"), m_leadSourceDetail);
    m_expectedValue = line("lead-expected-value", start.expectedValue);
    // Input hints only steer on-screen keyboards. Other text can still be typed or pasted, so the
    // value is not known to be a number when entered() reads it.
    m_expectedValue->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    add(QStringLiteral("Expected Value"), m_expectedValue);
    m_assignedTo = line("lead-assigned-to", start.assignedTo);
    add(QStringLiteral("Assigned To"), m_assignedTo);
    m_priority = dropdown("lead-priority", ServerCrmLeadForm::priorities(), start.priority);
    add(QStringLiteral("Priority"), m_priority);
    m_temperature = dropdown("lead-temperature", ServerCrmLeadForm::temperatures(), start.temperature);
    add(QStringLiteral("Temperature"), m_temperature);
    m_status = dropdown("lead-status", ServerCrmLeadForm::statuses(), start.status);
    add(QStringLiteral("Status"), m_status);
    m_lostReason = line("lead-lost-reason", start.lostReason);
    m_lostReasonField = add(QStringLiteral("Lost Reason"), m_lostReason);
    m_lostReasonField->setObjectName(QStringLiteral("lead-lost-reason-field"));
    // The reason stays in its field while another status is chosen and shows
    // again with "Lost"; only a Lost lead sends it.
    const auto showLostReason = [this] {
        m_lostReasonField->setVisible(m_status->currentText() == ServerCrmLeadForm::lostStatus());
    };
    connect(m_status, &QComboBox::currentIndexChanged, this, showLostReason);
    // dropdown() chose the starting status before the signal was connected, so the field's first
    // visibility is set here.
    showLostReason();
    m_nextFollowUp = line("lead-next-follow-up", start.nextFollowUp);
    add(QStringLiteral("Next Follow-up (DD-MM-YYYY)"), m_nextFollowUp);
    m_nextAction = lines("lead-next-action", start.nextAction, 2);
    add(QStringLiteral("Next Action"), m_nextAction);
    m_customerId = line("lead-customer-id", start.customerId);
    m_customerId->setInputMethodHints(Qt::ImhDigitsOnly);
    add(QStringLiteral("Server Customer ID (optional)"), m_customerId);
    m_notes = lines("lead-notes", start.notes, 3);
    add(QStringLiteral("Notes"), m_notes);

    m_save = new QPushButton(isEditing() ? QStringLiteral("Update Lead") : QStringLiteral("Create Lead"), form);
    m_save->setObjectName(QStringLiteral("lead-save"));
    FilledButton::apply(m_save, ThemeColor::Primary, QStringLiteral("save"));
    connect(m_save, &QPushButton::clicked, this, &CrmLeadFormPage::save);
    column->addWidget(m_save);
    m_checkRecords = new QPushButton(QStringLiteral("Back — check server records"), form);
    m_checkRecords->setObjectName(QStringLiteral("lead-check-records"));
    OutlinedButton::apply(m_checkRecords);
    m_checkRecords->hide();
    // Ends the page with the same false that backResult() gives for a locked form, so both ways
    // out report alike.
    connect(m_checkRecords, &QPushButton::clicked, this, [this] {
        if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
            stack->finish(this, false);
    });
    column->addWidget(m_checkRecords);
    column->addStretch(1);
}

QLineEdit *CrmLeadFormPage::line(const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(QString::fromLatin1(name));
    m_inputs.append(edit);
    return edit;
}

QPlainTextEdit *CrmLeadFormPage::lines(const char *name, const QString &text, int shownLines)
{
    auto *edit = new QPlainTextEdit(text, this);
    edit->setObjectName(QString::fromLatin1(name));
    // Without this, Tab would insert a tab character and keyboard users could not move on to the
    // next field.
    edit->setTabChangesFocus(true);
    // Frame and document margin count twice, for top and bottom. With a frame of 1, a margin of 4
    // and a line spacing of 16, three lines need 48 + 10 = 58 pixels, plus the small extra space.
    const int margins = 2 * (edit->frameWidth() + static_cast<int>(edit->document()->documentMargin()));
    edit->setFixedHeight(shownLines * edit->fontMetrics().lineSpacing() + margins + ThemePalette::kSpaceTight);
    m_inputs.append(edit);
    return edit;
}

QComboBox *CrmLeadFormPage::dropdown(const char *name, const QStringList &values, const QString &chosen)
{
    auto *box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(values);
    // A value that is not in the list gives index -1, which leaves the box with nothing chosen
    // instead of silently showing the first entry.
    box->setCurrentIndex(static_cast<int>(values.indexOf(chosen)));
    m_inputs.append(box);
    return box;
}

ServerCrmLeadForm CrmLeadFormPage::entered() const
{
    ServerCrmLeadForm form;
    form.name = m_name->text();
    form.mobile = m_mobile->text();
    form.whatsapp = m_whatsapp->text();
    form.address = m_address->toPlainText();
    form.requirement = m_requirement->toPlainText();
    // A box with nothing chosen has an empty current text, so the four drop-down values pass
    // through the form's own "Or" functions and are not taken as they are.
    form.department = ServerCrmLeadForm::departmentOr(m_department->currentText());
    form.leadSource = m_leadSource->text();
    form.leadSourceDetail = m_leadSourceDetail->text();
    form.expectedValue = m_expectedValue->text();
    form.assignedTo = m_assignedTo->text();
    form.priority = ServerCrmLeadForm::priorityOr(m_priority->currentText());
    form.temperature = ServerCrmLeadForm::temperatureOr(m_temperature->currentText());
    form.status = ServerCrmLeadForm::statusOr(m_status->currentText());
    form.lostReason = m_lostReason->text();
    form.nextFollowUp = m_nextFollowUp->text();
    form.nextAction = m_nextAction->toPlainText();
    form.customerId = m_customerId->text();
    form.notes = m_notes->toPlainText();
    return form;
}

void CrmLeadFormPage::save()
{
    // The disabled button already stops clicks; this also covers a direct call, which could
    // otherwise start a second request or a second create from a locked form.
    if (m_saving || m_locked)
        return;
    const ServerCrmLeadForm form = entered();
    // Set on each try, so the message also disappears once a name is entered. A missing name is
    // handled before refusal() because it has its own label and takes the focus, while other
    // refusals appear in the snack bar.
    m_nameError->setVisible(form.nameMissing());
    if (form.nameMissing()) {
        m_name->setFocus(Qt::OtherFocusReason);
        Q_EMIT saveFinished();
        return;
    }
    const QString refusal = form.refusal();
    if (!refusal.isEmpty()) {
        SnackBar::showError(this, refusal);
        Q_EMIT saveFinished();
        return;
    }
    // Set before the request starts, so that a further save() is turned away while this one is
    // pending.
    m_saving = true;
    applyState();
    const OstrelCrmCalls calls(m_client);
    // The id comes from the lead the page was opened with, never from a field. The body is built
    // from the values read above, so text typed while the request runs is not part of it.
    const QFuture<nlohmann::ordered_json> sent =
        isEditing() ? calls.updateCrmLead(m_config, ServerCrmValues::wholeNumber(*m_lead, "id"), m_session, form.body())
                    : calls.createCrmLead(m_config, m_session, form.body());
    continueOn(
        this, sent,
        [this](const nlohmann::ordered_json &) {
            m_saving = false;
            // Inside a PageStack the page is finished at this point, and the early return keeps it
            // from touching its widgets or emitting saveFinished afterwards. Elsewhere the form
            // becomes usable again and the signal goes out.
            if (auto *stack = qobject_cast<PageStack *>(parentWidget())) {
                stack->finish(this, true);
                return;
            }
            applyState();
            Q_EMIT saveFinished();
        },
        [this](std::exception_ptr failure) { failed(failure); });
}

void CrmLeadFormPage::failed(std::exception_ptr failure)
{
    m_saving = false;
    try {
        // Rethrown to sort the failure by type: API errors bring their own message and may lock
        // the form, while everything else falls to the general handler and leaves it open for
        // another try.
        std::rethrow_exception(failure);
    } catch (const OstrelApiException &error) {
        SnackBar::showError(this, error.message());
        // The lead may now exist on the server: no second create from here.
        m_locked = !isEditing() && error.writing();
    } catch (...) {
        SnackBar::showError(this,
                            ScreenFailure::shown(std::current_exception(), QStringLiteral("CRM lead save failed.")));
    }
    applyState();
    Q_EMIT saveFinished();
}

void CrmLeadFormPage::applyState()
{
    // While a save runs its button and the drop-downs wait; a locked form
    // takes no input at all.
    for (QWidget *input : std::as_const(m_inputs))
        input->setEnabled(!m_locked && !(m_saving && qobject_cast<QComboBox *>(input)));
    // The text fields stay editable during a save, but the button needs both flags clear. After a
    // failed create that locked the form, m_saving is false and m_locked true: the button stays
    // disabled and the way back to the records appears.
    m_save->setEnabled(!m_saving && !m_locked);
    m_save->setIcon(MaterialIcons::icon(m_saving ? QStringLiteral("hourglass_top") : QStringLiteral("save"),
                                        ThemePalette::color(ThemeColor::OnPrimary)));
    m_checkRecords->setVisible(m_locked);
}

// Gives a result only for a locked form, where leaving must report false just as the button does;
// otherwise there is no result of its own to hand over.
std::optional<QVariant> CrmLeadFormPage::backResult() const
{
    if (m_locked)
        return QVariant(false);
    return std::nullopt;
}

} // namespace erp

#include "moc_crm_lead_form_page.cpp"
