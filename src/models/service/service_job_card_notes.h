#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace erp {

// One line of a job card checklist: the item, whether it was done (unset
// while nobody has confirmed it) and why a Not Done item was not done.
struct ServiceJobCardChecklistItem {
    QString text;
    std::optional<bool> done;
    QString reason;

    bool operator==(const ServiceJobCardChecklistItem &) const = default;
};

// The text a job card carries in its `notes` column and in its technician
// work notes: the one writer and reader of that format, so the form, the
// completion dialog, the details sheet, the WhatsApp text and the printed
// job card all agree on it.
//
// Sections stand under headings of their own line ("TECHNICIAN NOTE:",
// "SERVICE CHECKLIST:", "TECHNICIAN COMPLETION NOTE:", "SERVICE COMPLETION
// CHECKLIST:"); checklist lines read "- DONE: item", "- NOT DONE: item" (then
// "  REASON: why") or "- PENDING: item". Readers take the last occurrence of
// a heading, so a card completed twice reads as its last completion.
class ServiceJobCardNotes {
public:
    static const QString kTechnicianNote;           // "TECHNICIAN NOTE:"
    static const QString kServiceChecklist;         // "SERVICE CHECKLIST:"
    static const QString kTechnicianCompletionNote; // "TECHNICIAN COMPLETION NOTE:"
    static const QString kCompletionChecklist;      // "SERVICE COMPLETION CHECKLIST:"
    static const QString kNoChecklistRecorded;      // "- No checklist recorded."

    // The job card form's notes: the typed notes and the technician block
    // (note, then checklist with DONE / NOT DONE / PENDING lines), joined by
    // one empty line; either part may be empty. Trimmed.
    static QString formNotes(const QString &typedNotes, const QString &technicianNote,
                             const QList<ServiceJobCardChecklistItem> &checklist);
    // The technician block alone (empty when there is neither note nor item).
    static QString formTechnicianBlock(const QString &technicianNote,
                                       const QList<ServiceJobCardChecklistItem> &checklist);

    // The notes after a completion: the earlier notes, an empty line, the
    // completion note block and the completion checklist with a DONE or NOT
    // DONE line per item (and its reason). Callers check the items first with
    // firstCompletionProblem. Trimmed.
    static QString appendCompletion(const QString &earlierNotes, const QString &completionNote,
                                    const QList<ServiceJobCardChecklistItem> &checklist);

    // Why a checklist cannot complete a job card yet, or none: an empty
    // list, the first unconfirmed item, the first Not Done item without a
    // reason (the sentences the completion dialog shows).
    static std::optional<QString> firstCompletionProblem(const QList<ServiceJobCardChecklistItem> &checklist);

    // The items of the last "SERVICE CHECKLIST:" section, all unset and
    // without reasons, so completion confirms each again. Reading stops at
    // the next heading, so a completion written below is not read as items.
    static QList<ServiceJobCardChecklistItem> savedChecklist(const QString &notes);

    // The last completion of the notes: the kept checklist lines ("- DONE:",
    // "- NOT DONE:", "REASON:" and "- REASON:" lines, trimmed, in order) and
    // the last completion note before that checklist (empty when none).
    struct Completion {
        QStringList checklistLines;
        QString technicianNote;
        // The kept lines one per line, or "- No checklist recorded.".
        QString checklistText() const;
    };
    // None when the notes hold no "SERVICE COMPLETION CHECKLIST:".
    static std::optional<Completion> lastCompletion(const QString &notes);
    // The completion part of the completed-job message: the checklist (or
    // "- No checklist recorded.") and, when there is one, an empty line and
    // the completion note under its heading. Trimmed.
    static QString completionMessage(const QString &notes);

    // Technician work notes are status-history rows whose notes begin with
    // "TECHNICIAN NOTE:".
    static QString technicianWorkNote(const QString &note); // "TECHNICIAN NOTE: " + note trimmed
    static bool isTechnicianWorkNote(const QString &historyNotes);
    // The history row's notes without the heading, trimmed.
    static QString technicianNoteBody(const QString &historyNotes);
    // "dd-MM-yyyy HH:mm" of an ISO stamp; any other text trimmed as it is.
    static QString technicianNoteTime(const QVariant &value);
};

} // namespace erp
