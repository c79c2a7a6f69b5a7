/*
 * Collects the details of a new job card and sends them to the company server as one create
 * request. The constructor lays out the form; _save() takes a copy of it through entry(), has
 * ServerJobCardRules check it and sends it. The answer then goes either to giveWay(), which opens
 * the parts and labour of the new card, or to fail(). The flags m_saving and m_locked and the text
 * m_error steer the page, and a change to them shows on the widgets once applyState() has run.
 */
#include "pages/server/server_job_card_create_page.h"

#include "data/api/ostrel_job_card_calls.h"
#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"
#include "pages/server/selected_record_tile.h"
#include "pages/server/server_entry_parts.h"
#include "pages/server/server_job_card_entries_page.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_record_picker_page.h"
#include "widgets/app_bar.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

QLineEdit *lineEdit(const char *name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Filling an empty QComboBox makes its first entry current, so the order of entries also sets the
// default: a new card starts as "CCTV", "Service / Repair" and "Cash".
QComboBox *dropDown(const char *name, const QStringList &entries, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(entries);
    return box;
}

// A drop-down's value, or its first entry (the default) when it has none.
QString valueOf(const QComboBox *box)
{
    // currentText() is empty when no entry is current. A box without entries still gives an empty
    // string, because itemText(0) is asked for only when count() is above 0.
    const QString value = box->currentText();
    return value.isEmpty() && box->count() > 0 ? box->itemText(0) : value;
}

// Equal stretch gives the fields equal shares of the row, so three fields take about a third each.
// The returned layout has no parent; the caller hands it to the form with addLayout(), which takes
// ownership.
QHBoxLayout *sideBySide(std::initializer_list<QWidget *> fields)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(ThemePalette::kSpaceMedium);
    for (QWidget *field : fields)
        row->addWidget(field, 1);
    return row;
}

} // namespace

// The parameters are moved into the members before the body runs, so the body has to read
// m_session and m_clock; session and clock no longer hold their values there.
ServerJobCardCreatePage::ServerJobCardCreatePage(OstrelServerConfig config, OstrelServerSession session,
                                                 std::optional<OstrelApiClient> client, ServerJobCardClock clock,
                                                 QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)),
      m_client(client ? std::move(*client) : OstrelApiClient()), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("job-card-entry"));
    // This moment only sets the suggested delivery date. _save() asks the clock again, so a form
    // left open for hours is still sent with the time of the press.
    const QDateTime opened = ServerJobCardRules::now(m_clock);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("New Server Job Card"), this));
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll, 1);
    // Created without a parent; setWidget() at the end of the constructor hands it, with the
    // fields inside, to the scroll area.
    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                             ThemePalette::kPagePadding);
    form->setSpacing(ThemePalette::kSpaceMedium);

    m_customer = new SelectedRecordTile(QStringLiteral("Customer"), QStringLiteral("Select server customer"), content);
    form->addWidget(m_customer);
    // The texts shown in the drop-downs are also the values entry() passes on, so rewording an
    // entry changes what reaches createBody().
    m_category = dropDown("job-card-category",
                          {QStringLiteral("CCTV"), QStringLiteral("Computer & Laptop"), QStringLiteral("Mobile"),
                           QStringLiteral("App & Web Development")},
                          content);
    m_jobType =
        dropDown("job-card-type", {QStringLiteral("Service / Repair"), QStringLiteral("Installation")}, content);
    form->addLayout(sideBySide({ServerListWidgets::captioned(QStringLiteral("Service category"), m_category, content),
                                ServerListWidgets::captioned(QStringLiteral("Job type"), m_jobType, content)}));
    // The branch is a suggestion taken from the user's branch scope; it stays editable, and what
    // stands in the field at the press is what counts.
    m_branch = lineEdit("job-card-branch", ServerJobCardRules::paymentBranchFor(m_session.user.branchScope), content);
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Payment branch"), m_branch, content));
    m_product = lineEdit("job-card-product", QString(), content);
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Product / Project"), m_product, content));
    m_serial = lineEdit("job-card-serial", QString(), content);
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Serial number"), m_serial, content));
    m_complaint = ServerListWidgets::textBox(QStringLiteral("job-card-complaint"), 3, content);
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Complaint / Work description"), m_complaint, content));
    // The input hint picks a fitting on-screen keyboard but does not stop other characters, so the
    // amounts leave entry() as raw text and not as numbers.
    m_estimate = lineEdit("job-card-estimate", QStringLiteral("0"), content);
    m_estimate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_advance = lineEdit("job-card-advance", QStringLiteral("0"), content);
    m_advance->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_advanceMode = dropDown("job-card-advance-mode",
                             {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank")}, content);
    form->addLayout(sideBySide({ServerListWidgets::captioned(QStringLiteral("Estimate amount"), m_estimate, content),
                                ServerListWidgets::captioned(QStringLiteral("Advance"), m_advance, content),
                                ServerListWidgets::captioned(QStringLiteral("Advance mode"), m_advanceMode, content)}));
    // Date and time both start filled. Qt shows a placeholder only in an empty field, so the
    // format hints appear once the user has cleared one.
    m_deliveryDate = lineEdit("job-card-delivery-date", ServerJobCardRules::deliveryDateFor(opened), content);
    m_deliveryDate->setPlaceholderText(QStringLiteral("DD-MM-YYYY"));
    m_deliveryTime = lineEdit("job-card-delivery-time", QStringLiteral("18:00"), content);
    m_deliveryTime->setPlaceholderText(QStringLiteral("18:00"));
    form->addLayout(
        sideBySide({ServerListWidgets::captioned(QStringLiteral("Delivery date"), m_deliveryDate, content),
                    ServerListWidgets::captioned(QStringLiteral("Delivery time"), m_deliveryTime, content)}));
    m_technician = lineEdit("job-card-technician", QString(), content);
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Technician"), m_technician, content));
    m_accessories = ServerListWidgets::textBox(QStringLiteral("job-card-accessories"), 2, content);
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Accessories"), m_accessories, content));
    m_notes = ServerListWidgets::textBox(QStringLiteral("job-card-notes"), 2, content);
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Notes"), m_notes, content));

    m_errorLabel = LoadState::errorLine(QStringLiteral("job-card-error"), content);
    form->addWidget(m_errorLabel);
    m_saveButton = new QPushButton(content);
    m_saveButton->setObjectName(QStringLiteral("job-card-save"));
    m_saveButton->setIcon(MaterialIcons::icon(QStringLiteral("upload"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_saveButton, &QPushButton::clicked, this, &ServerJobCardCreatePage::_save);
    form->addWidget(m_saveButton);
    m_backButton = new QPushButton(QStringLiteral("Back — check server records"), content);
    m_backButton->setObjectName(QStringLiteral("job-card-back-check"));
    // The cast gives null when the page does not sit directly in a PageStack; the button then does
    // nothing.
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
            stack->back();
    });
    form->addWidget(m_backButton);
    form->addStretch(1);
    m_scroll->setWidget(content);
    // Has to come last, since it touches nearly all the widgets built above. It also gives the
    // save button its first text and hides the back button and the empty error line.
    applyState();
}

// Takes the form exactly as it stands, without trimming or checking; that is left to
// ServerJobCardRules, which gets the same entry for the refusal and for the body.
ServerJobCardEntry ServerJobCardCreatePage::entry() const
{
    ServerJobCardEntry entry;
    entry.customer = m_customer->record();
    entry.serviceCategory = valueOf(m_category);
    entry.jobType = valueOf(m_jobType);
    entry.paymentBranch = m_branch->text();
    entry.productOrProject = m_product->text();
    entry.serialNumber = m_serial->text();
    entry.complaint = m_complaint->toPlainText();
    entry.estimate = m_estimate->text();
    entry.advance = m_advance->text();
    entry.advanceMode = valueOf(m_advanceMode);
    entry.deliveryDate = m_deliveryDate->text();
    entry.deliveryTime = m_deliveryTime->text();
    entry.technician = m_technician->text();
    entry.accessories = m_accessories->toPlainText();
    entry.notes = m_notes->toPlainText();
    return entry;
}

void ServerJobCardCreatePage::_pickCustomer()
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    // applyState() already takes the tap action away while saving or locked, but the method is
    // public and can be called without a tap, so it checks for itself.
    if (!stack || m_saving || m_locked)
        return;
    // The picker answers later, when this page may be gone, so the callback holds a QPointer. An
    // answer without a result leaves the customer on the form as it was.
    QPointer<ServerJobCardCreatePage> self(this);
    stack->push(new ServerRecordPickerPage(m_config, m_session, OstrelServerMaster::customers, m_client),
                [self](const std::optional<QVariant> &result) {
                    if (self && result)
                        self->m_customer->setRecord(ServerRecordPickerPage::recordOf(*result));
                });
}

void ServerJobCardCreatePage::_save()
{
    if (m_saving || m_locked)
        return;
    // One copy serves both the check and the request, so what is sent is exactly what was checked.
    const ServerJobCardEntry form = entry();
    if (const std::optional<QString> refusal = ServerJobCardRules::entryRefusal(form)) {
        // Nothing has been sent yet, so the outcome is certain: the form shows the reason and
        // stays open for another try.
        fail(*refusal, false);
        return;
    }
    // Set before the request starts: from here a second press returns at the top of _save(), and
    // canGoBack() answers false until the outcome is known.
    m_saving = true;
    m_error.clear();
    applyState();
    QPointer<ServerJobCardCreatePage> self(this);
    // The continuation takes the whole QFuture instead of the json, so it also runs when the
    // request failed; result() then throws the stored exception inside the try block. Passing this
    // as context runs it in the page's thread, where widgets may be touched.
    OstrelJobCardCalls(m_client)
        .createJobCard(m_config, m_session, ServerJobCardRules::createBody(form, ServerJobCardRules::now(m_clock)))
        .then(this, [self](QFuture<json> done) {
            if (!self)
                return;
            try {
                // Kept in a named local because card below is bound by reference and may point
                // into it.
                const json answer = done.result();
                const json &card = OstrelJson::at(answer, "job_card");
                // Cleared before giveWay(), so that canGoBack() already permits leaving when the
                // stack is told to finish this page.
                self->m_saving = false;
                self->giveWay(ServerValueRules::_idOf(card), OstrelJson::field(card, "job_card_number"));
            } catch (...) {
                // Not knowing what happened, the form must not invite a second create.
                const ServerEntryParts::Failure failure = ServerEntryParts::failureOf(std::current_exception());
                // Anything thrown while the answer is read ends here too, not just a failed
                // request. The uncertain flag decides between a form that can be sent again and a
                // locked one.
                self->fail(failure.message, failure.uncertain);
            }
        });
}

void ServerJobCardCreatePage::fail(const QString &message, bool uncertain)
{
    m_saving = false;
    // The lock is only ever added to: a later call with uncertain false gives true || false, which
    // is still true. The way on from a locked form is to leave it and look at the server's
    // records.
    m_locked = m_locked || uncertain;
    m_error = message;
    // Has to run before the scrolling below, as it is what makes the back button visible once the
    // form is locked.
    applyState();
    // The message sits under the last field; bring it (and the way back,
    // once locked) into view after the layout has placed them.
    QPointer<ServerJobCardCreatePage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_scroll->ensureWidgetVisible(self->m_locked ? self->m_backButton : self->m_saveButton);
    });
    // Sent for a refusal by the form's own check as well as for a failed request, and before the
    // delayed scrolling has happened.
    Q_EMIT saveFailed();
}

void ServerJobCardCreatePage::giveWay(qint64 id, const QString &number)
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    // Built before finish() because it copies this page's members. After finish() only the locals
    // stack and entries are used, so the last step does not depend on this page still being there.
    auto *entries = new ServerJobCardEntriesPage(m_config, m_session, id, number, m_client, m_clock);
    // The opener hears that this page closed (the list reloads, so the new
    // card is listed on the way back), then the parts and labour take its place.
    stack->finish(this, QVariant::fromValue(id));
    stack->push(entries);
}

void ServerJobCardCreatePage::applyState()
{
    // Input is open only when no request runs and no outcome is in doubt; either flag alone closes
    // the form.
    const bool open = !m_saving && !m_locked;
    // A new input field has to be added to this list, or it stays editable while the request runs
    // and shows something other than what was sent.
    for (QWidget *field : std::initializer_list<QWidget *>{
             m_category, m_jobType, m_branch, m_product, m_serial, m_complaint, m_estimate, m_advance, m_advanceMode,
             m_deliveryDate, m_deliveryTime, m_technician, m_accessories, m_notes, m_saveButton})
        field->setEnabled(open);
    // The customer tile is not disabled like the others; an empty function takes its tap away, and
    // a fresh one restores it when the form opens again.
    m_customer->setTapAction(open ? std::function<void()>([this] { _pickCustomer(); }) : std::function<void()>());
    m_saveButton->setText(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Create Job Card on server"));
    // Offered in the locked state alone, where the save button is disabled and leaving is what
    // remains.
    m_backButton->setVisible(m_locked);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
}

} // namespace erp

#include "moc_server_job_card_create_page.cpp"
