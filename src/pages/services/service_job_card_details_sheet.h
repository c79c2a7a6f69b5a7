#pragma once

#include "utils/row.h"

#include <QDialog>
#include <QVariantMap>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace erp {

class Database;
class ServiceJobCardCredentialEditor;
class ServiceLabourInlineEntry;
class ServicePartInlineEntry;
class SessionContext;

// The working view of one job card over the workspace: header with the job
// type, category and status chip, the lock banner, the detail rows, the
// technician work notes, the login section, notes, the status history, the
// spare parts and labour with their totals, and the actions. It shows the
// card as the list loaded it; only parts and labour are read again while it
// is open (refreshEntries). Parts and labour are edited in place through the
// inline entries, which stay for the sheet's whole life; closing the sheet
// writes whatever they still hold. Actions that run over the workspace close
// the sheet first and are announced by the signals.
class ServiceJobCardDetailsSheet : public QDialog {
    Q_OBJECT

public:
    struct Contents {
        Rows parts;
        Rows labour;
        Rows history;
        // The quotation written for or converted into the card, as found
        // when the sheet opened; none when there is none.
        std::optional<Row> linkedQuotation;
    };

    ServiceJobCardDetailsSheet(SessionContext &session, Database &database, QVariantMap jobCard, Contents contents,
                               QWidget *parent = nullptr);

    const QVariantMap &jobCard() const { return m_jobCard; }
    bool isLocked() const { return m_locked; }
    double partsTotal() const;
    double labourTotal() const;

    // Reads the parts and labour again and shows them with their totals; a
    // failed read throws to the caller and the sheet keeps its lists.
    void refreshEntries();
    // What the inline entries run after each committed change: the totals
    // follow the stored lines (the entries redraw themselves).
    void refreshTotals();
    // Reads the job card, its parts, labour and history again and builds the
    // whole sheet anew (after a change that may lock or unlock the card).
    void reload();

    // The texts of the buttons the sheet shows now, top to bottom.
    QStringList buttonTexts() const;
    QPushButton *button(const QString &text) const;

    ServicePartInlineEntry *partEntry() const { return m_partEntry; }
    ServiceLabourInlineEntry *labourEntry() const { return m_labourEntry; }
    // Null for a category without device login details.
    ServiceJobCardCredentialEditor *credentialEditor() const { return m_credentialEditor; }

    // Writes the entries' pending edits and empties the login fields before
    // the sheet goes.
    void done(int result) override;

Q_SIGNALS:
    // The quotation button; `linkedQuotation` is empty when none was found.
    void quotationRequested(const QVariantMap &jobCard, const QVariantMap &linkedQuotation);
    void editInvoiceRequested(const QVariantMap &jobCard);
    void cancelInvoiceRequested(const QVariantMap &jobCard);
    void communicationHistoryRequested(const QVariantMap &jobCard);
    void customerNoteRequested(const QVariantMap &jobCard);
    // Printing and the PDF run with the sheet still open.
    void printRequested(const QVariantMap &jobCard);
    void savePdfRequested(const QVariantMap &jobCard);
    void completedWhatsAppRequested(const QVariantMap &jobCard);
    void invoiceWhatsAppRequested(const QVariantMap &jobCard);
    void serviceHistoryRequested(const QVariantMap &jobCard);
    void statusMenuRequested(const QVariantMap &jobCard);
    void cancelServiceRequested(const QVariantMap &jobCard);
    void technicianNoteRequested(const QVariantMap &jobCard);
    void serviceInvoiceRequested(const QVariantMap &jobCard);
    // Edits written on close that the store refused; the sheet is gone by
    // then, so the workspace shows them.
    void pendingEditsFailed(const QStringList &failures);

private:
    void deriveState();
    void build();
    QWidget *buildHeader();
    QWidget *buildLockBanner();
    // The quotation and invoice buttons and the cancelled-invoice note.
    QWidget *buildInvoiceActions();
    QWidget *buildDetailRows();
    QWidget *buildTechnicianNoteButton();
    QWidget *buildTechnicianNotes();
    // The device login details of categories that have them; the credential
    // editor goes into its container.
    QWidget *buildLoginSection();
    QWidget *buildNotesRows();
    QWidget *buildHistory();
    // The part and labour entries with their totals and the grand total,
    // built once and kept when the rest of the sheet is built again.
    QWidget *buildEntries();
    QWidget *buildGrandTotal();
    void showTotals();
    qint64 jobCardId() const;
    // Buttons from "CUSTOMER COMMUNICATION HISTORY" to "CANCEL SERVICE".
    QWidget *buildActionButtons();
    // Closes the sheet, then tells the workspace.
    void closeThen(void (ServiceJobCardDetailsSheet::*signal)(const QVariantMap &));

    SessionContext &m_session;
    Database &m_database;
    QVariantMap m_jobCard;
    Contents m_contents;
    QString m_status;
    QString m_invoiceStatus;
    bool m_locked = false;
    bool m_installation = false;
    QVBoxLayout *m_headerLayout = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_entries = nullptr;
    ServicePartInlineEntry *m_partEntry = nullptr;
    ServiceLabourInlineEntry *m_labourEntry = nullptr;
    ServiceJobCardCredentialEditor *m_credentialEditor = nullptr;
};

} // namespace erp
