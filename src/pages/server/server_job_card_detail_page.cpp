/*
 * Shows one job card of the company server and lets the user change its payment, status,
 * technician and notes. The first show and the refresh button run _load(), whose answer goes
 * through _applyJob() into the fields and through fillLines() into the lists of parts, labour and
 * status history. _save() sends the fields and then loads the card again, so the page ends up
 * showing the server's state. m_job holds the last card read and stays empty until a load has
 * succeeded, which is why the form is hidden and saving is ignored before that.
 */
#include "pages/server/server_job_card_detail_page.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_job_card_calls.h"
#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"
#include "models/service/job_card_credential_rules.h"
#include "pages/server/server_cards.h"
#include "pages/server/server_job_card_credential_editor.h"
#include "pages/server/server_job_card_detail_rules.h"
#include "pages/server/server_line_list_model.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_page_write.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/card_list_delegate.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;
using Rules = ServerJobCardDetailRules;

constexpr int kPersonIconSize = 28;

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QLabel *heading(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    return label;
}

// Plain text format keeps server text literal: a product called "<b>X</b>" shows its tags instead
// of turning bold.
QLabel *plainLabel(const char *name, ThemeColor colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(ThemePalette::textStyle(colour));
    return label;
}

QString money(const json &line, const char *key)
{
    return MoneyText::screen(ServerValueRules::_doubleOf(OstrelJson::at(line, key)));
}

} // namespace

// The parts are built in the order they need each other: the error line before
// followReadAndSave(), which hands it to the load, and the load and write objects before
// applyState(), which asks both for their state.
ServerJobCardDetailPage::ServerJobCardDetailPage(OstrelServerConfig config, OstrelServerSession session,
                                                 qint64 jobCardId, OstrelApiClient client, ServerJobCardClock clock,
                                                 QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_jobCardId(jobCardId),
      m_client(std::move(client)), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("job-card-detail"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Server Job Card"), this);
    m_refresh = ServerListWidgets::iconButton(QStringLiteral("job-card-refresh"), QStringLiteral("refresh"),
                                              QStringLiteral("Refresh"), bar);
    connect(m_refresh, &QToolButton::clicked, this, &ServerJobCardDetailPage::_load);
    bar->addAction(m_refresh);
    outer->addWidget(bar);

    // Before the first answer the page holds only the busy bar; a failure
    // is said in the form's own line, with the form.
    m_body = new LoadState(this);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("job-card-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_body->setContent(m_scroll);
    outer->addWidget(m_body, 1);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);
    m_errorLabel = LoadState::errorLine(QStringLiteral("job-card-error"), content);
    column->addWidget(m_errorLabel);

    // The form is a widget of its own, apart from the error line, so that it can be hidden while a
    // failed first load still shows its message.
    m_form = new QWidget(content);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(ThemePalette::kSpaceMedium);
    addCustomerCard(form);
    addFields(form);
    m_loginHeading = heading("job-card-login-heading", m_form);
    form->addWidget(m_loginHeading);
    // An empty place held between the fields and the lists. placeEditor() fills it once the card's
    // category is known, and it stays empty for categories without login details.
    m_loginSlot = new QVBoxLayout;
    m_loginSlot->setContentsMargins(0, 0, 0, 0);
    form->addLayout(m_loginSlot);
    addLineSections(form);
    column->addWidget(m_form);
    column->addStretch(1);
    m_scroll->setWidget(content);
    followReadAndSave();
    applyState();
}

void ServerJobCardDetailPage::followReadAndSave()
{
    m_load = new ServerPagedLoad(QStringLiteral("The job card could not be loaded."), this);
    // The page reads once it shows; until then it waits for that read.
    m_load->expectRead();
    m_load->showOn(nullptr, m_errorLabel);
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerJobCardDetailPage::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &ServerJobCardDetailPage::loadFinished);
    // Built on m_load, so it comes second. Both objects report to applyState(), but the end of a
    // write passes through saveEnded() first, while the end of a load is passed on directly.
    m_write = new ServerPageWrite(m_load, this);
    connect(m_write, &ServerPageWrite::stateChanged, this, &ServerJobCardDetailPage::applyState);
    connect(m_write, &ServerPageWrite::finished, this, &ServerJobCardDetailPage::saveEnded);
}

void ServerJobCardDetailPage::addCustomerCard(QVBoxLayout *form)
{
    auto *customer = new QFrame(m_form);
    customer->setObjectName(QStringLiteral("job-card-customer"));
    // The style is made for the object name, so the name has to be set before this line.
    customer->setStyleSheet(ThemePalette::cardStyle(customer->objectName()));
    auto *customerRow = new QHBoxLayout(customer);
    customerRow->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                                    ThemePalette::kSpaceMedium);
    auto *person = new QLabel(customer);
    person->setPixmap(MaterialIcons::icon(QStringLiteral("person"), ThemePalette::color(ThemeColor::Primary))
                          .pixmap(kPersonIconSize, kPersonIconSize));
    customerRow->addWidget(person, 0, Qt::AlignTop);
    auto *customerTexts = new QVBoxLayout;
    customerTexts->setSpacing(ThemePalette::kSpaceHairline);
    m_customerName = heading("job-card-customer-name", customer);
    // The name comes from the server and is shown literally, like the two lines below it.
    m_customerName->setTextFormat(Qt::PlainText);
    m_customerLine = plainLabel("job-card-customer-line", ThemeColor::TextSecondary, customer);
    m_productLine = plainLabel("job-card-product-line", ThemeColor::TextSecondary, customer);
    customerTexts->addWidget(m_customerName);
    customerTexts->addWidget(m_customerLine);
    customerTexts->addWidget(m_productLine);
    customerRow->addLayout(customerTexts, 1);
    form->addWidget(customer);
}

void ServerJobCardDetailPage::addFields(QVBoxLayout *form)
{
    m_statusBox = new QComboBox(m_form);
    m_statusBox->setObjectName(QStringLiteral("job-card-status"));
    // activated is sent for a choice by the user and not when code changes the box, so refilling
    // the box in the handler does not call it again.
    connect(m_statusBox, &QComboBox::activated, this, [this](int index) {
        // Only the choice changes; a status from the server that is none of
        // the four is no longer offered once another is chosen.
        m_status = m_statusBox->itemData(index).toString();
        fillStatuses();
    });
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Status"), m_statusBox, m_form));

    m_advance = lineEdit("job-card-advance", m_form);
    m_advance->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_paymentMode = lineEdit("job-card-payment-mode", m_form);
    QWidget *advanceBox = ServerListWidgets::captioned(QStringLiteral("Advance"), m_advance, m_form);
    // The caption is looked up as the QLabel inside the box, so captioned() has to go on making it
    // one. _applyJob() later writes the estimate into it.
    m_advanceCaption = advanceBox->findChild<QLabel *>();
    m_advanceCaption->setObjectName(QStringLiteral("job-card-advance-caption"));
    auto *money = new QHBoxLayout;
    money->setSpacing(ThemePalette::kSpaceMedium);
    money->addWidget(advanceBox, 1);
    money->addWidget(ServerListWidgets::captioned(QStringLiteral("Payment Mode"), m_paymentMode, m_form), 1);
    form->addLayout(money);
    m_reference = lineEdit("job-card-advance-reference", m_form);
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Advance Reference"), m_reference, m_form));
    m_branch = lineEdit("job-card-payment-branch", m_form);
    // Set once here and left alone by _applyJob(), so a branch typed by the user survives a
    // refresh, unlike the other inputs.
    m_branch->setText(ServerJobCardRules::paymentBranchFor(m_session.user.branchScope));
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Payment Branch (needed when adding new advance)"),
                                                 m_branch, m_form));
    m_technician = lineEdit("job-card-technician", m_form);
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Technician"), m_technician, m_form));
    m_notes = ServerListWidgets::textBox(QStringLiteral("job-card-notes"), 3, m_form);
    form->addWidget(ServerListWidgets::captioned(QStringLiteral("Technician Note / Notes"), m_notes, m_form));
    m_saveButton = new QPushButton(m_form);
    m_saveButton->setObjectName(QStringLiteral("job-card-save"));
    m_saveButton->setIcon(MaterialIcons::icon(QStringLiteral("save"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_saveButton, &QPushButton::clicked, this, &ServerJobCardDetailPage::_save);
    form->addWidget(m_saveButton, 0, Qt::AlignLeft);
}

void ServerJobCardDetailPage::addLineSections(QVBoxLayout *form)
{
    // Drawn by one delegate each rather than as widgets per line: a card
    // of a hundred lines opens and reloads without building them.
    const auto section = [this, form](const char *name, const char *listName, QLabel **title,
                                      ServerLineListModel **lines) {
        *title = heading(name, m_form);
        form->addWidget(*title);
        *lines = new ServerLineListModel(this);
        QListView *view = ServerListWidgets::cardList(QString::fromLatin1(listName), m_form);
        view->setModel(*lines);
        view->setItemDelegate(new CardListDelegate(ServerCards::record(), view));
        // The lists are for reading only: no hover, selection or keyboard focus, so the Tab key
        // passes them by.
        view->setMouseTracking(false);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setFocusPolicy(Qt::NoFocus);
        // Scroll bars are not needed because fillLines() makes each list as tall as its contents.
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Painting the list's background in the window colour lets the cards appear to lie
        // directly on the page.
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        view->setPalette(palette);
        form->addWidget(view);
        // fillLines() goes through this list to set the heights; a view that is missing from it
        // would keep its default height.
        m_lineViews.append(view);
    };
    section("job-card-parts-heading", "job-card-parts", &m_partsHeading, &m_partLines);
    section("job-card-labour-heading", "job-card-labour", &m_labourHeading, &m_labourLines);
    section("job-card-history-heading", "job-card-history", &m_historyHeading, &m_historyLines);
}

bool ServerJobCardDetailPage::isSaving() const
{
    return m_write->isWriting();
}

void ServerJobCardDetailPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window that is restored sends a spontaneous show event and does not reload. Without this
    // check and m_shown, coming back to the page would replace unsaved input with the server's
    // values.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        _load();
    }
}

void ServerJobCardDetailPage::_load()
{
    if (!m_load->begin(true))
        return;
    m_load->follow<json>(OstrelJobCardCalls(m_client).loadJobCard(m_config, m_jobCardId, m_session),
                         [this](const json &answer) {
                             const json &card = OstrelJson::at(answer, "job_card");
                             // Checked before anything is stored, so an unusable answer leaves the
                             // card, the fields and the lists of an earlier load as they were.
                             if (!card.is_object())
                                 throw OstrelApiException(QStringLiteral("The server returned an invalid Job Card."));
                             _applyJob(card);
                             m_parts = Rules::mapList(OstrelJson::at(answer, "parts"));
                             m_labour = Rules::mapList(OstrelJson::at(answer, "labour"));
                             m_history = Rules::mapList(OstrelJson::at(answer, "status_history"));
                             fillLines();
                             return false;
                         });
}

void ServerJobCardDetailPage::_applyJob(const json &card)
{
    // Stored first because placeEditor() reads the category from m_job. The fields below are then
    // overwritten with the server's values, so a refresh drops changes that were not saved.
    m_job = card;
    m_advance->setText(Rules::advanceTextOf(card));
    const QString mode = OstrelJson::field(card, "advance_payment_mode");
    // A null mode is offered as "Cash", while an empty text from the server stays empty.
    m_paymentMode->setText(OstrelJson::at(card, "advance_payment_mode").is_null() ? QStringLiteral("Cash") : mode);
    m_reference->setText(OstrelJson::field(card, "advance_payment_reference"));
    m_technician->setText(OstrelJson::field(card, "technician"));
    m_notes->setPlainText(OstrelJson::field(card, "notes"));
    // Has to be set before fillStatuses(), which builds the choices around it and selects it.
    m_status = Rules::statusOf(card);
    fillStatuses();
    m_customerName->setText(OstrelJson::field(card, "customer_name"));
    m_customerLine->setText(OstrelJson::field(card, "mobile_number") + QStringLiteral(" • ") +
                            OstrelJson::field(card, "service_category"));
    m_productLine->setText(OstrelJson::field(card, "product_or_project"));
    // The estimate in the caption comes from the same card value against which _save() checks the
    // advance.
    m_advanceCaption->setText(
        QStringLiteral("Advance (Estimate %1)")
            .arg(MoneyText::screen(ServerValueRules::_doubleOf(OstrelJson::at(card, "estimate_amount")))));
    placeEditor();
}

void ServerJobCardDetailPage::fillStatuses()
{
    // Emptying and refilling moves the current index several times; the blocker keeps the box from
    // reporting these passing states.
    const QSignalBlocker quiet(m_statusBox);
    m_statusBox->clear();
    // The label is what the user reads; the status itself travels as item data, and that is what
    // m_status and the request use.
    for (const QString &status : Rules::statusOptions(m_status))
        m_statusBox->addItem(Rules::statusLabel(status), status);
    // findData() returns -1 for a status that is not among the items, and the box then shows no
    // choice.
    m_statusBox->setCurrentIndex(m_statusBox->findData(m_status));
}

void ServerJobCardDetailPage::placeEditor()
{
    // Reads m_job without a test, so it may be called only after _applyJob() has stored a card.
    const QString category = OstrelJson::field(*m_job, "service_category");
    if (!JobCardCredentialRules::supports(category)) {
        // Deleting the editor also takes it out of the layout, and its destructor empties the
        // fields. Deleting a null pointer does nothing, so a card that had no editor needs no
        // test.
        delete m_editor;
        m_editor = nullptr;
        return;
    }
    // The same card and category keep the editor and what it holds; another
    // category gets an editor of its own that loads again.
    if (m_editor && m_editor->identity() == ServerJobCardCredentialEditor::identityOf(m_jobCardId, category))
        return;
    delete m_editor;
    // Created without a parent; adding it to the slot places it in the form, which then owns it.
    // It loads its details by itself when it is first shown.
    m_editor = new ServerJobCardCredentialEditor(m_config, m_session, m_client, m_jobCardId, category);
    m_loginSlot->addWidget(m_editor);
    m_loginHeading->setText(JobCardCredentialRules::defaultLabel(category));
}

void ServerJobCardDetailPage::fillLines()
{
    using Line = ServerLineListModel::Line;
    QList<Line> parts;
    for (const json &part : std::as_const(m_parts))
        parts.append({OstrelJson::field(part, "product_name"),
                      QStringLiteral("Qty ") + OstrelJson::field(part, "quantity"), money(part, "amount")});
    // Labour lines use other keys than parts: "description" and "total" in place of "product_name"
    // and "amount".
    QList<Line> labour;
    for (const json &line : std::as_const(m_labour))
        labour.append({OstrelJson::field(line, "description"),
                       QStringLiteral("Qty ") + OstrelJson::field(line, "quantity"), money(line, "total")});
    // With the changes A → B and then B → C in the answer, walking backwards puts B → C in the
    // first row.
    QList<Line> history;
    // The server lists the oldest change first; the newest is shown on top.
    for (auto entry = m_history.crbegin(); entry != m_history.crend(); ++entry)
        history.append(
            {OstrelJson::field(*entry, "old_status") + QStringLiteral(" → ") + OstrelJson::field(*entry, "new_status"),
             OstrelJson::field(*entry, "changed_at") + QStringLiteral(" • ") + OstrelJson::field(*entry, "changed_by"),
             QString()});
    // The counts are read before the lists are moved into the models below; after the move their
    // size could no longer be relied on.
    m_partsHeading->setText(QStringLiteral("Parts (%1)").arg(parts.size()));
    m_labourHeading->setText(QStringLiteral("Labour (%1)").arg(labour.size()));
    m_historyHeading->setText(QStringLiteral("Status History (%1)").arg(history.size()));
    m_partLines->setLines(std::move(parts));
    m_labourLines->setLines(std::move(labour));
    m_historyLines->setLines(std::move(history));
    // Each list is as tall as its lines; the page scrolls, not the lists.
    for (QListView *view : std::as_const(m_lineViews)) {
        const int count = view->model()->rowCount();
        // The first row stands for all rows, so they have to be equally tall: 3 rows of 60 pixels
        // give 180. An empty list is handled apart, because Qt answers -1 for the height of a row
        // that does not exist.
        const int height = count == 0 ? 0 : count * view->sizeHintForRow(0);
        view->setFixedHeight(height);
        // An empty list disappears, but its heading stays and says so, for example "Parts (0)".
        view->setVisible(count > 0);
    }
}

void ServerJobCardDetailPage::_save()
{
    // Without a loaded card there is no estimate to check against and the fields hold nothing from
    // the server, so the press is ignored.
    if (m_write->isWriting() || !m_job)
        return;
    // Taken from the card as last loaded, not from the rounded or formatted text in the caption.
    const double estimate = ServerValueRules::_doubleOf(OstrelJson::at(*m_job, "estimate_amount"));
    if (const std::optional<QString> refusal = Rules::advanceRefusal(m_advance->text(), estimate)) {
        // The advance is refused before begin(), so nothing is sent, and the message reaches
        // saveEnded() as it does after a failed request.
        m_write->end(*refusal);
        return;
    }
    ServerJobCardChange change;
    change.advance = m_advance->text();
    change.paymentMode = m_paymentMode->text();
    change.advanceReference = m_reference->text();
    change.paymentBranch = m_branch->text();
    // The stored status is sent and not the text of the box, which is a label for the user.
    change.status = m_status;
    change.technician = m_technician->text();
    change.notes = m_notes->toPlainText();
    m_write->begin();
    // Success does not end the write here; showSaved() does that after the card has been read
    // again.
    m_write->follow<json>(
        OstrelJobCardCalls(m_client).updateJobCard(m_config, m_jobCardId, m_session,
                                                   Rules::updateBody(change, ServerJobCardRules::now(m_clock))),
        QStringLiteral("The job card could not be saved."), [this](const json &) { showSaved(); });
}

void ServerJobCardDetailPage::showSaved()
{
    // The server's state after the change is shown before the confirmation;
    // a failed reload shows its own error. A load already running may have
    // read the card before the change, so another follows it.
    m_load->afterRead([this] {
        _load();
        // This second wait belongs to the load just started, whereas the outer one was for a load
        // that might already have been running.
        m_load->afterRead([this] {
            SnackBar::showSuccess(this, QStringLiteral("Server Job Card updated."), 4000);
            // Ending the write last means saveFinished() is sent when the page already shows the
            // reloaded card, so a listener can read the new state.
            m_write->end();
        });
    });
}

void ServerJobCardDetailPage::saveEnded()
{
    // A save that succeeded leaves no error text, and the page then stays where the user had
    // scrolled it.
    if (!errorText().isEmpty()) {
        // The message sits above the form, out of sight of the save button
        // once the page is scrolled; bring it into view after the layout.
        QPointer<ServerJobCardDetailPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->m_scroll->ensureWidgetVisible(self->m_errorLabel);
        });
    }
    // Sent after success, failure and refusal alike, and before the delayed scrolling above has
    // taken place.
    Q_EMIT saveFinished();
}

void ServerJobCardDetailPage::applyState()
{
    // Whether a card was ever read, not whether the last load succeeded: after a failed refresh
    // the earlier card remains on the page.
    const bool loaded = m_job.has_value();
    const bool saving = isSaving();
    m_refresh->setEnabled(!isLoading());
    // The busy display replaces the page for the first load only; during a refresh the card stays
    // visible.
    if (isLoading() && !loaded)
        m_body->showLoading();
    else
        m_body->showContent();
    // After a failed first load the content is shown with the form hidden, which leaves just the
    // error line.
    m_form->setVisible(loaded);
    // The inputs are closed while saving, so the reload that follows cannot overwrite something
    // typed in the meantime. A new input belongs in this list too.
    for (QWidget *field : std::initializer_list<QWidget *>{m_statusBox, m_advance, m_paymentMode, m_reference, m_branch,
                                                           m_technician, m_notes, m_saveButton})
        field->setEnabled(!saving);
    m_saveButton->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Save Server Job Card"));
    // Everything below reads m_job, which has no value before the first successful load.
    if (!loaded)
        return;
    const QString number = OstrelJson::field(*m_job, "job_card_number");
    if (auto *bar = findChild<AppBar *>())
        bar->setTitle(number.isEmpty() ? QStringLiteral("Server Job Card") : number);
    // The heading belongs to the editor: without one, for a category that has no login details, it
    // would stand above an empty place.
    m_loginHeading->setVisible(m_editor != nullptr);
}

} // namespace erp

#include "moc_server_job_card_detail_page.cpp"
