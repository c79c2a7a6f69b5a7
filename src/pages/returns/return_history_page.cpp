/*
 * Lists the returns of one kind as cards, read a page at a time, and starts new returns, credit
 * allocations and prints from them. load rereads the list from the start and decides which view
 * m_body shows; loadMore adds the next page when scrolling nears the end. Both go through
 * readPage, which continues after the last note in m_notes. authorize fixes the user and branch
 * scope on its first run and throws once the session no longer matches them. Actions call it
 * before reading data and again before using it, so a change of access in between stops them.
 */
#include "pages/returns/return_history_page.h"

#include "database/returns/return_credit_store.h"
#include "database/returns/return_post_request.h"
#include "database/returns/return_store.h"
#include "models/returns/return_rules.h"
#include "pages/returns/return_bill_chooser.h"
#include "pages/returns/return_credit_dialog.h"
#include "pages/returns/return_entry_page.h"
#include "services/printing/return_note_print_service.h"
#include "services/session/session_context.h"
#include "services/sync/automatic_sync_controller.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_print_dialog_service.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

QString money(const QVariant &paise)
{
    return MoneyText::screenPaise(Lenient::toInt(paise));
}

} // namespace

ReturnHistoryPage::ReturnHistoryPage(SessionContext &session, Database &database, ReturnKind kind, PageStack *stack,
                                     QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_kind(kind), m_stack(stack), m_store(database)
{
    setObjectName(QStringLiteral("return-history-page"));
    auto *bar = new AppBar(title(), this);
    m_refreshAction = new QToolButton(bar);
    m_refreshAction->setToolTip(QStringLiteral("Refresh"));
    m_refreshAction->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary)));
    m_newAction = new QToolButton(bar);
    m_newAction->setToolTip(QStringLiteral("New return"));
    m_newAction->setIcon(MaterialIcons::icon(QStringLiteral("add"), ThemePalette::color(ThemeColor::Primary)));
    bar->addAction(m_refreshAction);
    bar->addAction(m_newAction);
    connect(m_refreshAction, &QToolButton::clicked, this, [this] { load(); });
    connect(m_newAction, &QToolButton::clicked, this, [this] { newReturn(); });

    m_body = new LoadState(this);
    connect(m_body, &LoadState::retryRequested, this, [this] { load(); });
    m_emptyButton = m_body->setEmptyAction(QStringLiteral("New ") + title());
    connect(m_emptyButton, &QPushButton::clicked, this, [this] { newReturn(); });
    m_scroll = new QScrollArea(m_body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(m_scroll);
    // One sheet for every card: a sheet per card costs a parse each.
    list->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("return-note")));
    m_cards = new QVBoxLayout(list);
    m_cards->setContentsMargins(ThemePalette::kPagePadding, 0, ThemePalette::kPagePadding, ThemePalette::kPagePadding);
    m_cards->addStretch();
    m_scroll->setWidget(list);
    m_body->setContent(m_scroll);
    // The next page is read as the user nears the end of the cards.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Half the page's height is the margin: at height 800 with a maximum of 3000, reading
        // starts from value 2600. The loading test matters because rebuild moves this scroll bar
        // while load is running.
        if (!isLoading() && !m_atEnd && value >= m_scroll->verticalScrollBar()->maximum() - height() / 2)
            loadMore();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_body, 1);
    // Defers the first read until control is back in the event loop, after the constructor has
    // returned. With this as context object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { load(); });
}

ReturnHistoryPage::~ReturnHistoryPage() = default;

QString ReturnHistoryPage::title() const
{
    return m_kind == ReturnKind::sale ? QStringLiteral("Sales Return") : QStringLiteral("Purchase Return");
}

// Must run before m_user or m_scope is dereferenced, as this is where they get their values. They
// are not renewed by a reload, so after a switch of user or branch scope Refresh fails as well,
// until the session matches again.
void ReturnHistoryPage::authorize()
{
    // Who and where the page was opened for, fixed at the first check.
    if (!m_user)
        m_user = m_session.actor().userId;
    if (!m_scope)
        m_scope = m_session.branchScope();
    // Sales and purchase returns hang on different access keys, so a user may be allowed one kind
    // and refused the other.
    const QString key = m_kind == ReturnKind::sale ? QStringLiteral("invoice") : QStringLiteral("purchase");
    if (!m_session.isSignedIn() || m_session.actor().userId != *m_user || m_session.branchScope() != *m_scope ||
        !m_session.canAccess(key))
        throw StateError(kAccessChanged);
}

// showLoading comes first because updateActions and the scroll handler read the loading state from
// m_body. The old cards are removed before the read, so they do not stay behind if it fails.
void ReturnHistoryPage::load()
{
    m_body->showLoading();
    updateActions();
    rebuild(false);
    QString failure;
    try {
        authorize();
        // Cleared before readPage, which would otherwise continue after the last old note instead
        // of starting at the first page.
        m_notes.clear();
        m_atEnd = false;
        const QList<QVariantMap> page = readPage();
        // Access is checked again before the page is kept, so rows read while the session changed
        // are dropped.
        authorize();
        m_notes = page;
    } catch (const std::exception &error) {
        failure = ScreenFailure::sentence(error);
    }
    // The cards are laid in before the list comes into view, so they show with it.
    rebuild(failure.isEmpty() && !m_notes.isEmpty());
    // Failure is tested before emptiness, as a failed read usually leaves m_notes empty too and
    // would otherwise pass for a bill history with no returns.
    if (!failure.isEmpty())
        m_body->showErrorText(failure);
    else if (m_notes.isEmpty())
        m_body->showEmpty();
    else
        m_body->showContent();
    // Repeated because the state has moved on from loading, and both buttons depend on it.
    updateActions();
}

QString ReturnHistoryPage::loadError() const
{
    return m_body->errorText();
}

bool ReturnHistoryPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

// Reads the notes after the last one held, or the first page when none are held. Needs authorize
// to have set m_scope. A page shorter than kPageSize marks the end; when the number of notes is an
// exact multiple of it, one further read returns nothing and sets the mark.
QList<QVariantMap> ReturnHistoryPage::readPage()
{
    std::optional<ReturnHistoryStore::NotePosition> after;
    if (!m_notes.isEmpty())
        after = ReturnHistoryStore::positionOf(m_notes.last());
    const QList<QVariantMap> page = m_store.notesPage(m_kind, *m_scope, after, kPageSize);
    m_atEnd = page.size() < kPageSize;
    return page;
}

void ReturnHistoryPage::loadMore()
{
    if (m_atEnd || m_body->state() != LoadState::State::Content)
        return;
    try {
        authorize();
        const QList<QVariantMap> page = readPage();
        authorize();
        // Taken before the append, so cards are built for the new notes and the existing ones are
        // left alone.
        const qsizetype from = m_notes.size();
        m_notes.append(page);
        appendCards(from);
    } catch (const std::exception &error) {
        // Stops the scroll handler from repeating the failed read, and its message, at each
        // further movement. load sets the flag back to false.
        m_atEnd = true;
        showError(error);
    }
}

void ReturnHistoryPage::updateActions()
{
    m_refreshAction->setEnabled(!isLoading());
    // A new return cannot be started while a load error is showing; a load that succeeds enables
    // it again.
    m_newAction->setEnabled(!isLoading() && loadError().isEmpty());
}

void ReturnHistoryPage::rebuild(bool withCards)
{
    // The cards go; the stretch that keeps them at the top stays last.
    while (m_cards->count() > 1) {
        QLayoutItem *item = m_cards->takeAt(0);
        if (QWidget *widget = item->widget()) {
            // Hidden at once because deleteLater waits for the event loop, and until then the old
            // card would still be visible. Deleting directly would not do: useCredit ends in load,
            // so this can run inside the click handler of a button on the very card being removed.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt passes ownership of the layout item to the caller, and the item does not own its
        // widget, so the two are disposed of separately.
        delete item;
    }
    if (!withCards)
        return;
    // Back to the top before the new cards go in. load calls this while the state is still
    // loading, so the scroll signal does not start loadMore.
    m_scroll->verticalScrollBar()->setValue(0);
    appendCards(0);
}

// Inserts just before the trailing stretch: with 3 cards and the stretch the count is 4, so the
// next card goes in at index 3.
void ReturnHistoryPage::appendCards(qsizetype from)
{
    for (qsizetype i = from; i < m_notes.size(); ++i)
        m_cards->insertWidget(m_cards->count() - 1, noteCard(m_notes.at(i), m_cards->parentWidget()));
}

QWidget *ReturnHistoryPage::noteCard(const QVariantMap &note, QWidget *parent)
{
    auto *card = new QFrame(parent);
    // This name matches the one passed to cardStyle for the list's shared sheet in the
    // constructor; with another name the card would lose its styling.
    card->setObjectName(QStringLiteral("return-note"));
    auto *layout = new QVBoxLayout(card);
    auto *head = new QLabel(
        ReturnRules::noteNumber(note.value(QStringLiteral("note_number")), note.value(QStringLiteral("id"))) +
            QStringLiteral(" • ") + RowValue::text(note, QStringLiteral("source_number")) + QStringLiteral(" • ") +
            money(note.value(QStringLiteral("total_paise"))),
        card);
    ThemePalette::applyFont(head, ThemeFont::CardHeading, true);
    layout->addWidget(head);
    layout->addWidget(new QLabel(AppDate::format(note.value(QStringLiteral("return_date")), QString()) +
                                     QStringLiteral(" • ") + RowValue::text(note, QStringLiteral("branch")),
                                 card));
    layout->addWidget(new QLabel(RowValue::text(note, QStringLiteral("reason")), card));
    layout->addWidget(new QLabel(QStringLiteral("Due reduced ") +
                                     money(note.value(QStringLiteral("due_reduction_paise"))) +
                                     QStringLiteral(" • Credit ") + money(note.value(QStringLiteral("credit_paise"))) +
                                     QStringLiteral(" • Refund ") + money(note.value(QStringLiteral("refund_paise"))),
                                 card));
    // A Local Only install sends nothing, so a sync state would only puzzle.
    const auto *sync = dynamic_cast<const AutomaticSyncController *>(m_session.syncController());
    // A different controller type, or a cloud setting that has no value yet, counts as off and
    // leaves out the sync lines.
    if (sync && sync->cloudEnabled().value_or(false)) {
        layout->addWidget(
            new QLabel(QStringLiteral("Sync: ") + RowValue::text(note, QStringLiteral("sync_status")), card));
        if (note.contains(QStringLiteral("sync_message")))
            layout->addWidget(new QLabel(RowValue::text(note, QStringLiteral("sync_message")), card));
    }
    const qint64 available = RowValue::integer(note, QStringLiteral("available_credit_paise"));
    // Shown for a note that gave credit, even when none is left, while the button below needs a
    // positive rest. A note with 500 paise of credit, all spent, shows an unused credit of zero
    // and no "Use credit".
    if (RowValue::integer(note, QStringLiteral("credit_paise")) > 0)
        layout->addWidget(new QLabel(QStringLiteral("Unused credit: ") + MoneyText::screenPaise(available), card));
    auto *buttons = new QHBoxLayout;
    auto *print = new QPushButton(QStringLiteral("Print note"), card);
    MaterialIcons::setButtonIcon(print, QStringLiteral("print"), ThemePalette::color(ThemeColor::Primary), QString());
    // The handler holds its own copy of the note, because m_notes is cleared and refilled by load
    // and a reference into it could dangle.
    connect(print, &QPushButton::clicked, this, [this, note] { printNote(note); });
    buttons->addWidget(print);
    if (available > 0) {
        auto *credit = new QPushButton(QStringLiteral("Use credit"), card);
        MaterialIcons::setButtonIcon(credit, QStringLiteral("credit_score"), ThemePalette::color(ThemeColor::Primary),
                                     QString());
        connect(credit, &QPushButton::clicked, this, [this, note] { useCredit(note); });
        buttons->addWidget(credit);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    return card;
}

// Collects labels first and then buttons, from the view m_body shows now. isHidden reflects
// explicit hiding, so the result does not need the page on screen, and cards that rebuild has
// hidden but not yet deleted are left out.
QStringList ReturnHistoryPage::texts() const
{
    QStringList result;
    QWidget *shown = m_body->currentWidget();
    for (const QLabel *label : shown->findChildren<QLabel *>())
        if (!label->isHidden() && !label->text().isEmpty())
            result << label->text();
    for (const QPushButton *button : shown->findChildren<QPushButton *>())
        if (!button->isHidden())
            result << button->text();
    return result;
}

void ReturnHistoryPage::showError(const std::exception &error)
{
    SnackBar::showMessage(this, ScreenFailure::sentence(error));
}

// A chooser function, when set, replaces the dialog completely. No value means that the user
// backed out, which callers treat as a quiet return and not as an error.
std::optional<QVariantMap> ReturnHistoryPage::chooseBill(const QString &dialogTitle,
                                                         const ReturnHistoryStore::BillChoice &choice)
{
    if (m_chooser)
        return m_chooser(dialogTitle, choice);
    ReturnBillChooser chooser(m_database, m_kind, choice, dialogTitle, this);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    return chooser.chosen();
}

void ReturnHistoryPage::newReturn()
{
    // The chooser can run a nested event loop in which this page may be destroyed, so self is
    // tested before members are used again and before an error is shown.
    QPointer<ReturnHistoryPage> self = this;
    try {
        authorize();
        ReturnHistoryStore::BillChoice choice;
        choice.branchScope = *m_scope;
        const std::optional<QVariantMap> bill = chooseBill(QStringLiteral("Choose original bill"), choice);
        if (!bill || !self)
            return;
        // The chooser may have been open for a while, so access is checked anew before the bill is
        // read, and once more after the read.
        authorize();
        const qint64 billId = RowValue::integer(*bill, QStringLiteral("id"));
        const QVariantMap source = ReturnStore::source(m_database, m_kind, billId);
        authorize();
        QList<QVariantMap> items;
        for (const QVariant &item : source.value(QStringLiteral("items")).toList())
            items << item.toMap();
        const QString number = RowValue::text(*bill, m_kind == ReturnKind::sale ? QStringLiteral("bill_number")
                                                                                : QStringLiteral("purchase_number"));
        auto *entry = new ReturnEntryPage(m_kind, number, items,
                                          Lenient::toInt(source.value(QStringLiteral("outstanding_paise"))),
                                          Lenient::toInt(source.value(QStringLiteral("refundable_paise"))),
                                          [this, billId](const ReturnEntryInput &input) {
                                              // Runs when the user saves, possibly long after the
                                              // form was opened, so access is checked at that
                                              // moment. A throw from here or from post ends up in
                                              // ReturnEntryPage::save, which shows it and keeps
                                              // the form open.
                                              authorize();
                                              ReturnPostRequest request;
                                              request.actor = m_session.actor();
                                              // The actor's user and scope are set to the values
                                              // fixed by authorize, so the return is posted for
                                              // the user and branches this page was opened with.
                                              request.actor.userId = *m_user;
                                              request.actor.branchScope = *m_scope;
                                              // Hands the same check to the store, so it can be
                                              // repeated there while the return is being posted.
                                              request.authorize = [this] { authorize(); };
                                              request.date = input.returnDate;
                                              request.kind = m_kind;
                                              request.lines = input.lines;
                                              request.paymentMode = input.paymentMode;
                                              request.reason = input.reason;
                                              request.reference = input.reference;
                                              request.requestKey = input.requestKey;
                                              request.settlement = input.settlement;
                                              request.sourceId = billId;
                                              ReturnStore::post(m_database, request);
                                          });
        if (!m_stack)
            return;
        // The entry page finishes with true after a successful save, and that is the result that
        // triggers a reload; a missing or false result leaves the list as it is.
        m_stack->push(entry, [self](const std::optional<QVariant> &result) {
            if (self && result && result->toBool())
                self->load();
        });
    } catch (const std::exception &error) {
        if (self)
            showError(error);
    }
}

void ReturnHistoryPage::useCredit(const QVariantMap &note)
{
    QPointer<ReturnHistoryPage> self = this;
    try {
        authorize();
        ReturnHistoryStore::BillChoice choice;
        choice.branchScope = *m_scope;
        // Narrows the choice to the note's own party and branch, so the credit is offered for
        // bills that belong with it.
        choice.partyId = RowValue::integer(note, QStringLiteral("party_id"));
        choice.branch = RowValue::text(note, QStringLiteral("branch"));
        const std::optional<QVariantMap> bill = chooseBill(QStringLiteral("Apply credit to bill"), choice);
        if (!bill || !self)
            return;
        authorize();
        const qint64 noteId = RowValue::integer(note, QStringLiteral("id"));
        const qint64 billId = RowValue::integer(*bill, QStringLiteral("id"));
        // Read from the store again instead of taken from the card, whose figure may be out of
        // date. The fresh value goes into a copy of the note; if it has dropped to 0, the dialog
        // reports that no unused credit is available.
        const qint64 available = ReturnCreditStore(m_database).availablePaise(noteId);
        const QVariantMap source = ReturnStore::source(m_database, m_kind, billId);
        authorize();
        QVariantMap credit = note;
        credit.insert(QStringLiteral("available_paise"), available);
        ReturnCreditDialog dialog(
            RowValue::text(*bill, m_kind == ReturnKind::sale ? QStringLiteral("bill_number")
                                                             : QStringLiteral("purchase_number")),
            Lenient::toInt(source.value(QStringLiteral("outstanding_paise"))), Rows{credit},
            [this, billId](const ReturnCreditInput &input) {
                try {
                    authorize();
                    ReturnCreditRequest request;
                    request.actor = m_session.actor();
                    request.actor.userId = *m_user;
                    request.actor.branchScope = *m_scope;
                    request.authorize = [this] { authorize(); };
                    request.amountPaise = input.amountPaise;
                    request.date = input.allocationDate;
                    request.requestKey = input.requestKey;
                    request.returnId = input.returnId;
                    request.targetId = billId;
                    ReturnCreditStore::apply(m_database, request);
                    return QtFuture::makeReadyFuture();
                } catch (const ErpError &error) {
                    return QtFuture::makeExceptionalFuture(std::make_exception_ptr(StateError(error.message())));
                }
            },
            this);
        // The list is reloaded whatever the dialog's result, so the cards also pick up a credit
        // figure that changed without this dialog.
        dialog.exec();
        if (self)
            load();
    } catch (const std::exception &error) {
        if (self)
            showError(error);
    }
}

// Gathers what a printed note needs and passes it to use, so notePdf and printNote work from the
// same data. The references to the lines, bill and party point at locals and end with this call,
// so use must not keep them. A missing original bill throws instead of giving an incomplete paper.
void ReturnHistoryPage::withNoteDocument(const QVariantMap &note, const NoteDocumentUse &use)
{
    authorize();
    const qint64 noteId = RowValue::integer(note, QStringLiteral("id"));
    const std::optional<Row> source = m_store.sourceBill(m_kind, RowValue::integer(note, QStringLiteral("source_id")));
    if (!source)
        throw StateError(QStringLiteral("Original bill was not found"));
    const QString branch = RowValue::text(note, QStringLiteral("branch"));
    const CompanyIdentity &company = m_session.company();
    const Rows lines = m_store.noteLines(noteId);
    const Row party = m_store.party(m_kind, RowValue::integer(note, QStringLiteral("party_id")));
    // Checked after the last read and before use, so no document is made once access has changed.
    authorize();
    // The paper carries the number the note was posted with; the server's own
    // note number, once synced, stays in the receipt kept beside it.
    use(company.branchAddress(branch), company.businessName(), company.branchGstin(branch), lines, *source, party);
}

// The callback has run by the time withNoteDocument returns, so pdf is filled at that point.
// Unlike printNote, this lets exceptions go on to its caller.
QByteArray ReturnHistoryPage::notePdf(const QVariantMap &note)
{
    QByteArray pdf;
    withNoteDocument(note, [&](const QString &address, const QString &business, const QString &gstin, const Rows &lines,
                               const Row &source, const Row &party) {
        pdf = ReturnNotePrintService::build(address, business, gstin, lines, note, source, party,
                                            m_session.company().headOfficeCity());
    });
    return pdf;
}

void ReturnHistoryPage::printNote(const QVariantMap &note)
{
    try {
        // The system service is created at the first print, and only when no print dialog has been
        // set. m_systemPrint owns it and m_printDialog merely points to it, so resetting the owner
        // would leave the pointer dangling.
        if (!m_printDialog) {
            m_systemPrint = std::make_unique<SystemPrintDialogService>();
            m_printDialog = m_systemPrint.get();
        }
        withNoteDocument(note, [&](const QString &address, const QString &business, const QString &gstin,
                                   const Rows &lines, const Row &source, const Row &party) {
            ReturnNotePrintService::print(address, business, gstin, lines, note, source, party, *m_printDialog,
                                          m_session.company().headOfficeCity());
        });
    } catch (const std::exception &error) {
        showError(error);
    }
}

} // namespace erp

#include "moc_return_history_page.cpp"
