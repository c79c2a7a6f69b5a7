#pragma once

#include "database/sqlite/database.h"
#include "models/returns/return_kind.h"

#include <optional>

namespace erp {

// What the return list reads: the posted notes of a kind with their unused
// credit and sync message, the original bills a return or credit may
// target (a page at a time), and what a printed note needs.
class ReturnHistoryStore {
public:
    struct BillChoice {
        // AllBranches::kName for every branch.
        QString branchScope;
        // Only this party's bills in this branch (a credit's target).
        std::optional<qint64> partyId;
        std::optional<QString> branch;
        QString search;
    };

    explicit ReturnHistoryStore(Database &database) : m_database(database) {}

    // Where a page of notes ended: the last note's return date and id.
    struct NotePosition {
        QString returnDate;
        qint64 id = 0;
    };

    // Posted notes by return date and id, each with available_credit_paise
    // (its credit less every allocation, summed in one grouped read) and
    // sync_message when the sync left one.
    Rows notes(ReturnKind kind) const;
    // The same notes within the branch scope (AllBranches::kName for every
    // branch), newest first, `limit` of them after `after`: what the list
    // shows, a page at a time, without reading every note of the file.
    Rows notesPage(ReturnKind kind, const QString &branchScope, const std::optional<NotePosition> &after,
                   int limit) const;
    // Where the page that ended with this note stops.
    static NotePosition positionOf(const Row &note);

    // Bills that are not cancelled (and, for sales, not service invoices),
    // newest first, ids below `beforeId` when given.
    Rows eligibleBills(ReturnKind kind, const BillChoice &choice, std::optional<qint64> beforeId, int limit) const;

    Rows noteLines(qint64 noteId) const;
    std::optional<Row> sourceBill(ReturnKind kind, qint64 billId) const;
    // The customer or supplier; an empty row when gone.
    Row party(ReturnKind kind, qint64 partyId) const;
    // The company server's note number from a stored receipt; none before
    // the note was synced.
    std::optional<QString> serverNoteNumber(qint64 noteId) const;

private:
    Database &m_database;
};

} // namespace erp
