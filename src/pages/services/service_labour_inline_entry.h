#pragma once

#include "database/sqlite/database.h"
#include "widgets/entry/fast_labour_existing_row.h"

#include <QWidget>

#include <functional>

namespace erp {

class FastLabourEntryRow;
class SessionContext;

// The labour lines of one job card under its spare parts: one entry row adds
// a line, a line's close button removes it. Both go straight to the labour
// store; afterwards the host's refresh runs and the lines are read again.
class ServiceLabourInlineEntry : public QWidget {
    Q_OBJECT

public:
    static inline const QString kInvalidEntry =
        QStringLiteral("Enter a labour description, valid quantity/rate, and GST from 0 to 100% if used.");
    static inline const QString kAdded =
        QStringLiteral("Labour added. Enter another labour item or leave the fields empty.");

    ServiceLabourInlineEntry(SessionContext &session, Database &database, qint64 jobCardId, bool editable,
                             std::function<void()> refreshEntries, QWidget *parent = nullptr);

    // Reads the card's lines again and redraws them.
    void reload();
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    bool isBusy() const { return m_busy; }
    // Labour entries keep nothing unwritten; here for the host's close step,
    // which treats both entries alike.
    QStringList flushPendingEdits() { return {}; }

    // The entry row's add step (its button and Enter in rate or GST).
    void add();
    // A line's close button: asks, then deletes it.
    void removeLabour(qint64 labourId);

    // How one stored line reads (without its actions): a line without total
    // shows quantity × rate, one without quantity 1, an empty GST "0".
    static FastLabourExistingRow describe(const Row &row);

    FastLabourEntryRow *entryRow() const { return m_entryRow; }
    QList<qint64> labourIds() const;

private:
    bool afterCommit();
    void redraw();
    void setBusy(bool busy);

    SessionContext &m_session;
    Database &m_database;
    qint64 m_jobCardId;
    bool m_editable;
    std::function<void()> m_refreshEntries;
    FastLabourEntryRow *m_entryRow = nullptr;
    Rows m_rows;
    bool m_busy = false;
};

} // namespace erp
