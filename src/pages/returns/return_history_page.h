#pragma once

#include "database/returns/return_history_store.h"
#include "models/returns/return_kind.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace erp {

class LoadState;

class Database;
class PageStack;
class PrintDialogService;
class SessionContext;

// "Sales Return" / "Purchase Return": the posted return notes of one kind in
// the user's branch scope, newest first, with their money effect and sync
// state; a new return against an original bill, a note's unused credit
// applied to another bill of the same party, and a note printed. Every read
// and write first checks that the user, scope and permission the page was
// opened with still hold; the stores check again inside their transactions.
class ReturnHistoryPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QString kAccessChanged =
        QStringLiteral("Your access changed. Reopen Returns after signing in.");
    // Notes read and shown at a time; more follow as the list scrolls.
    static constexpr int kPageSize = 12;

    // Chooses an original bill; none when the user cancelled. Tests answer
    // in the user's place.
    using BillChooser =
        std::function<std::optional<QVariantMap>(const QString &title, const ReturnHistoryStore::BillChoice &choice)>;

    ReturnHistoryPage(SessionContext &session, Database &database, ReturnKind kind, PageStack *stack,
                      QWidget *parent = nullptr);
    ~ReturnHistoryPage() override;

    void setBillChooser(BillChooser chooser) { m_chooser = std::move(chooser); }
    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }

    // Throws kAccessChanged when the user, scope or permission changed.
    void authorize();
    void load();
    // Reads and shows the next page of notes when there is one.
    void loadMore();
    bool hasMore() const { return !m_atEnd; }
    void newReturn();
    void useCredit(const QVariantMap &note);
    void printNote(const QVariantMap &note);
    // The note's PDF as it prints.
    QByteArray notePdf(const QVariantMap &note);

    QString title() const;
    // The notes read so far, newest first.
    const QList<QVariantMap> &notes() const { return m_notes; }
    QString loadError() const;
    bool isLoading() const;
    // Every text the list shows, top to bottom.
    QStringList texts() const;
    QToolButton *newReturnAction() const { return m_newAction; }
    QToolButton *refreshAction() const { return m_refreshAction; }

private:
    using NoteDocumentUse =
        std::function<void(const QString &branchAddress, const QString &businessName, const QString &branchGstin,
                           const Rows &lines, const Row &source, const Row &party)>;
    // Reads what a printed note needs, between two access checks.
    void withNoteDocument(const QVariantMap &note, const NoteDocumentUse &use);
    std::optional<QVariantMap> chooseBill(const QString &title, const ReturnHistoryStore::BillChoice &choice);
    void showError(const std::exception &error);
    // Reads the page after the notes shown within the branch filter.
    QList<QVariantMap> readPage();
    void updateActions();
    // Clears the cards and, with `withCards`, lays in the first page again.
    void rebuild(bool withCards);
    void appendCards(qsizetype from);
    QWidget *noteCard(const QVariantMap &note, QWidget *parent);

    SessionContext &m_session;
    Database &m_database;
    ReturnKind m_kind;
    PageStack *m_stack;
    ReturnHistoryStore m_store;
    BillChooser m_chooser;
    PrintDialogService *m_printDialog = nullptr;
    std::unique_ptr<PrintDialogService> m_systemPrint;
    std::optional<qint64> m_user;
    std::optional<QString> m_scope;
    QList<QVariantMap> m_notes;
    bool m_atEnd = true;

    QToolButton *m_refreshAction = nullptr;
    QToolButton *m_newAction = nullptr;
    LoadState *m_body = nullptr;
    QPushButton *m_emptyButton = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace erp
