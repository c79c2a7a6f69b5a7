/*
 * Lets the user enter or change a site visit and closes as accepted only when its date and value
 * pass their checks. The starting texts come from ServerCrmSiteVisitForm, which is also the type
 * the dialog hands back through form(). Between the two, the widgets hold the only copy of what
 * was typed. save() checks a fresh form() and either shows the refusals or accepts; nothing is
 * sent to a server here.
 */
#include "pages/server/site_visit_dialog.h"

#include "pages/crm/crm_form_fields.h"
#include "pages/server/server_crm_dialog_parts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

// Most of the eleven fields show without scrolling.
constexpr int kDialogHeight = 680;

} // namespace

// Whether a visit is given decides the title, while startValues() receives the lead, the visit and
// today's date and works out the starting values for both cases. The constructor keeps none of its
// arguments, so the form cannot be reset to its start later.
SiteVisitDialog::SiteVisitDialog(const nlohmann::ordered_json &lead, const std::optional<nlohmann::ordered_json> &visit,
                                 const QDate &today, QWidget *parent)
    : QDialog(parent)
{
    const ServerCrmSiteVisitForm start = ServerCrmSiteVisitForm::startValues(lead, visit, today);
    QVBoxLayout *column = ServerCrmDialogParts::column(
        this, "crm-site-visit-dialog", visit ? QStringLiteral("Edit Site Visit") : QStringLiteral("Add Site Visit"));
    // Eleven fields outgrow a small window: they scroll under the title.
    auto *scroll = new QScrollArea(this);
    // Lets the inner widget follow the width of the scroll area; without it the fields would keep
    // their own size when the dialog is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *fields = new QWidget;
    auto *inner = new QVBoxLayout(fields);
    inner->setContentsMargins(0, 0, 0, 0);
    // The layout is installed before this call, as QScrollArea needs to show the content properly.
    // The scroll area takes ownership of the widget, which was made without a parent.
    scroll->setWidget(fields);
    // The stretch gives spare height to the fields. The buttons are added to the outer column
    // later, so they stay visible while the fields scroll.
    column->addWidget(scroll, 1);

    m_customerName =
        ServerCrmDialogParts::line(inner, "visit-customer-name", QStringLiteral("Customer Name"), start.customerName);
    m_visitDate = ServerCrmDialogParts::line(inner, "visit-date", QStringLiteral("Visit Date *"), start.visitDate);
    m_dateError = ServerCrmDialogParts::error(inner, "visit-date-error");
    m_visitTime = ServerCrmDialogParts::line(inner, "visit-time", QStringLiteral("Visit Time"), start.visitTime);
    m_assignedTo =
        ServerCrmDialogParts::line(inner, "visit-assigned-to", QStringLiteral("Assigned To"), start.assignedTo);
    m_siteAddress =
        ServerCrmDialogParts::lines(inner, "visit-site-address", QStringLiteral("Site Address"), start.siteAddress, 2);
    m_requirement =
        ServerCrmDialogParts::lines(inner, "visit-requirement", QStringLiteral("Requirement"), start.requirement, 2);
    m_estimatedValue = ServerCrmDialogParts::line(inner, "visit-estimated-value", QStringLiteral("Estimated Value"),
                                                  start.estimatedValue);
    // Only a hint for on-screen keyboards: other characters can still be typed or pasted, so
    // save() has to check the value.
    m_estimatedValue->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_valueError = ServerCrmDialogParts::error(inner, "visit-estimated-value-error");
    m_status = new QComboBox;
    m_status->setObjectName(QStringLiteral("visit-status"));
    m_status->setAccessibleName(QStringLiteral("Status"));
    m_status->addItems(ServerCrmSiteVisitForm::statuses());
    // Addition of the items has already selected the first one. A stored status that is not in the
    // list matches nothing and leaves that first entry showing.
    m_status->setCurrentText(start.status);
    inner->addWidget(CrmFormFields::field(QStringLiteral("Status"), m_status));
    m_notes = ServerCrmDialogParts::lines(inner, "visit-notes", QStringLiteral("Notes"), start.notes, 2);
    m_visitResult =
        ServerCrmDialogParts::lines(inner, "visit-result", QStringLiteral("Visit Result"), start.visitResult, 2);
    m_nextFollowUp = ServerCrmDialogParts::line(inner, "visit-next-follow-up", QStringLiteral("Next Follow-up Date"),
                                                start.nextFollowUpDate);
    QPushButton *save = ServerCrmDialogParts::buttons(this, column, QStringLiteral("Save"));
    connect(save, &QPushButton::clicked, this, &SiteVisitDialog::save);
    // Done last, because the width hint depends on the fields and buttons added above. Only the
    // height is fixed at the start, and the user can still resize the dialog.
    resize(sizeHint().width(), kDialogHeight);
}

// Builds a new form from the widgets at each call, so it gives the current texts both during the
// check and after the dialog is accepted. Texts are taken as typed, without trimming, and the
// multi-line fields keep their line breaks.
ServerCrmSiteVisitForm SiteVisitDialog::form() const
{
    ServerCrmSiteVisitForm form;
    form.customerName = m_customerName->text();
    form.visitDate = m_visitDate->text();
    form.visitTime = m_visitTime->text();
    form.assignedTo = m_assignedTo->text();
    form.siteAddress = m_siteAddress->toPlainText();
    form.requirement = m_requirement->toPlainText();
    form.estimatedValue = m_estimatedValue->text();
    // A drop-down without a choice counts as "Scheduled".
    form.status = m_status->currentIndex() < 0 ? ServerCrmSiteVisitForm::statuses().first() : m_status->currentText();
    form.notes = m_notes->toPlainText();
    form.visitResult = m_visitResult->toPlainText();
    form.nextFollowUpDate = m_nextFollowUp->text();
    return form;
}

void SiteVisitDialog::save()
{
    const ServerCrmSiteVisitForm entered = form();
    // Both checks run before anything is shown, so a wrong date and a wrong value are reported
    // together. Each result goes to its own label every time, an empty one included, and the
    // dialog stays open with the input intact until both are empty.
    const QString date = entered.dateRefusal();
    const QString value = entered.valueRefusal();
    ServerCrmDialogParts::showError(m_dateError, date);
    ServerCrmDialogParts::showError(m_valueError, value);
    if (date.isEmpty() && value.isEmpty())
        accept();
}

} // namespace erp

#include "moc_site_visit_dialog.cpp"
