/*
 * Writes and reads the sectioned plain text that holds a job card's notes and checklists. The form
 * writes the first checklist, savedChecklist reads it back as unanswered items,
 * firstCompletionProblem checks the answers, and appendCompletion adds them below the earlier
 * notes. lastCompletion then picks out the newest completion for messages. The headings and line
 * prefixes are the contract between both directions: changing one affects how notes already stored
 * are read.
 */
#include "models/service/service_job_card_notes.h"

#include "utils/app_date.h"
#include "utils/iso_date.h"

namespace erp {

const QString ServiceJobCardNotes::kTechnicianNote = QStringLiteral("TECHNICIAN NOTE:");
const QString ServiceJobCardNotes::kServiceChecklist = QStringLiteral("SERVICE CHECKLIST:");
const QString ServiceJobCardNotes::kTechnicianCompletionNote = QStringLiteral("TECHNICIAN COMPLETION NOTE:");
const QString ServiceJobCardNotes::kCompletionChecklist = QStringLiteral("SERVICE COMPLETION CHECKLIST:");
const QString ServiceJobCardNotes::kNoChecklistRecorded = QStringLiteral("- No checklist recorded.");

namespace {

// The indent is for display: lastCompletion trims each line before it looks for "REASON:".
const QString kReasonPrefix = QStringLiteral("  REASON: ");

// The whole line must equal a heading, so "TECHNICIAN NOTE: checked" is ordinary text here.
bool isHeading(const QString &trimmedLine)
{
    return trimmedLine == ServiceJobCardNotes::kTechnicianNote ||
           trimmedLine == ServiceJobCardNotes::kServiceChecklist ||
           trimmedLine == ServiceJobCardNotes::kTechnicianCompletionNote ||
           trimmedLine == ServiceJobCardNotes::kCompletionChecklist;
}

// The checklist lines of one item; the form writes PENDING for unset items.
void appendItemLines(QStringList &lines, const ServiceJobCardChecklistItem &item)
{
    // An item with blank text writes nothing, matching hasItems, which does not count it either.
    const QString text = item.text.trimmed();
    if (text.isEmpty())
        return;
    if (!item.done.has_value()) {
        lines.append(QStringLiteral("- PENDING: ") + text);
        return;
    }
    if (*item.done) {
        lines.append(QStringLiteral("- DONE: ") + text);
        return;
    }
    lines.append(QStringLiteral("- NOT DONE: ") + text);
    // A missing reason leaves out the line instead of writing an empty one; firstCompletionProblem
    // is what demands a reason.
    const QString reason = item.reason.trimmed();
    if (!reason.isEmpty())
        lines.append(kReasonPrefix + reason);
}

// Tells whether a checklist would have something to show. Testing the list's size instead would
// put a heading above nothing when the items are all blank.
bool hasItems(const QList<ServiceJobCardChecklistItem> &checklist)
{
    for (const ServiceJobCardChecklistItem &item : checklist) {
        if (!item.text.trimmed().isEmpty())
            return true;
    }
    return false;
}

} // namespace

QString ServiceJobCardNotes::formTechnicianBlock(const QString &technicianNote,
                                                 const QList<ServiceJobCardChecklistItem> &checklist)
{
    const QString note = technicianNote.trimmed();
    const bool items = hasItems(checklist);
    QStringList lines;
    if (!note.isEmpty()) {
        lines.append(kTechnicianNote);
        lines.append(note);
    }
    // The empty separator line is added just when both sections follow, so a block with one
    // section has no stray gap.
    if (!note.isEmpty() && items)
        lines.append(QString());
    if (items) {
        lines.append(kServiceChecklist);
        for (const ServiceJobCardChecklistItem &item : checklist)
            appendItemLines(lines, item);
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

QString ServiceJobCardNotes::formNotes(const QString &typedNotes, const QString &technicianNote,
                                       const QList<ServiceJobCardChecklistItem> &checklist)
{
    QStringList parts;
    if (const QString typed = typedNotes.trimmed(); !typed.isEmpty())
        parts.append(typed);
    if (const QString block = formTechnicianBlock(technicianNote, checklist); !block.isEmpty())
        parts.append(block);
    return parts.join(QStringLiteral("\n\n")).trimmed();
}

// Earlier notes are kept in full, including previous completions, and the new sections go at the
// end, where the readers' search for the last heading finds them.
QString ServiceJobCardNotes::appendCompletion(const QString &earlierNotes, const QString &completionNote,
                                              const QList<ServiceJobCardChecklistItem> &checklist)
{
    QStringList lines;
    if (const QString earlier = earlierNotes.trimmed(); !earlier.isEmpty()) {
        lines.append(earlier);
        lines.append(QString());
    }
    if (const QString note = completionNote.trimmed(); !note.isEmpty()) {
        lines.append(kTechnicianCompletionNote);
        lines.append(note);
        // This separates the note from the checklist; when no checklist follows, the final trim
        // removes it.
        lines.append(QString());
    }
    if (hasItems(checklist)) {
        lines.append(kCompletionChecklist);
        for (const ServiceJobCardChecklistItem &item : checklist) {
            // Completion writes only confirmed items.
            if (item.done.has_value())
                appendItemLines(lines, item);
        }
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

std::optional<QString> ServiceJobCardNotes::firstCompletionProblem(const QList<ServiceJobCardChecklistItem> &checklist)
{
    if (!hasItems(checklist))
        return QStringLiteral("Add at least one Service Complaint Checklist item before completion.");
    // Problems are reported in list order, whatever their kind: if item 1 is Not Done without a
    // reason and item 2 is unset, item 1 is named. Blank items are passed over.
    for (const ServiceJobCardChecklistItem &item : checklist) {
        if (item.text.trimmed().isEmpty())
            continue;
        if (!item.done.has_value())
            return QStringLiteral("Please mark \"%1\" as Done or Not Done.").arg(item.text.trimmed());
        if (!*item.done && item.reason.trimmed().isEmpty())
            return QStringLiteral("Reason is required for Not Done: ") + item.text.trimmed();
    }
    return std::nullopt;
}

QList<ServiceJobCardChecklistItem> ServiceJobCardNotes::savedChecklist(const QString &notes)
{
    QList<ServiceJobCardChecklistItem> items;
    // The completion heading does not contain this text, since "COMPLETION" stands between its
    // words, so the search cannot land on it.
    const qsizetype at = notes.lastIndexOf(kServiceChecklist);
    if (at < 0)
        return items;
    const QStringList lines = notes.mid(at + kServiceChecklist.size()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (isHeading(line))
            break;
        // This also drops "REASON:" lines, which have no dash, so old reasons are not carried
        // over.
        if (!line.startsWith(QLatin1String("- ")))
            continue;
        const QString rest = line.mid(2).trimmed();
        if (rest.isEmpty())
            continue;
        QString text = rest;
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        // Just the text before the first colon is tested as a state. "- NOT DONE: Clean lens"
        // gives "Clean lens", while "- Camera 2: no video" has no known state and stays whole.
        if (colon > 0) {
            const QString state = rest.left(colon).trimmed().toUpper();
            if (state == QLatin1String("PENDING") || state == QLatin1String("DONE") ||
                state == QLatin1String("NOT DONE")) {
                text = rest.mid(colon + 1).trimmed();
                if (text.isEmpty())
                    continue;
            }
        }
        // The earlier state is discarded on purpose: each item starts unset and has to be
        // confirmed again.
        items.append({text, std::nullopt, QString()});
    }
    return items;
}

QString ServiceJobCardNotes::Completion::checklistText() const
{
    return checklistLines.isEmpty() ? kNoChecklistRecorded : checklistLines.join(QLatin1Char('\n'));
}

std::optional<ServiceJobCardNotes::Completion> ServiceJobCardNotes::lastCompletion(const QString &notes)
{
    const QString text = notes.trimmed();
    const qsizetype at = text.lastIndexOf(kCompletionChecklist);
    if (at < 0)
        return std::nullopt;
    Completion completion;
    // The completion note is written above its checklist, so it is looked for in the part before
    // the heading, and the checklist lines in the part after it.
    const QString before = text.left(at).trimmed();
    const QString after = text.mid(at + kCompletionChecklist.size()).trimmed();
    for (const QString &raw : after.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Other lines, such as "- PENDING:" ones, are left out. The prefixes are case-sensitive,
        // unlike the states in savedChecklist.
        if (line.startsWith(QLatin1String("- DONE:")) || line.startsWith(QLatin1String("- NOT DONE:")) ||
            line.startsWith(QLatin1String("REASON:")) || line.startsWith(QLatin1String("- REASON:")))
            completion.checklistLines.append(line);
    }
    const qsizetype noteAt = before.lastIndexOf(kTechnicianCompletionNote);
    if (noteAt >= 0)
        completion.technicianNote = before.mid(noteAt + kTechnicianCompletionNote.size()).trimmed();
    // A heading with no usable lines still returns a completion, with an empty list; no value
    // means that the heading itself is absent.
    return completion;
}

// Notes without a completion and a completion without kept lines both give the heading followed by
// the "no checklist" line, so the message is never empty.
QString ServiceJobCardNotes::completionMessage(const QString &notes)
{
    const std::optional<Completion> completion = lastCompletion(notes);
    QString message = kCompletionChecklist + QLatin1Char('\n');
    if (!completion)
        return (message + kNoChecklistRecorded).trimmed();
    message += completion->checklistText() + QLatin1Char('\n');
    if (!completion->technicianNote.isEmpty())
        message += QLatin1Char('\n') + kTechnicianCompletionNote + QLatin1Char('\n') + completion->technicianNote +
                   QLatin1Char('\n');
    return message.trimmed();
}

// The heading and note share one line here, unlike in the form's block. isTechnicianWorkNote and
// technicianNoteBody rely on this prefix to recognise the row and strip it again.
QString ServiceJobCardNotes::technicianWorkNote(const QString &note)
{
    return kTechnicianNote + QLatin1Char(' ') + note.trimmed();
}

bool ServiceJobCardNotes::isTechnicianWorkNote(const QString &historyNotes)
{
    return historyNotes.trimmed().startsWith(kTechnicianNote);
}

QString ServiceJobCardNotes::technicianNoteBody(const QString &historyNotes)
{
    const QString text = historyNotes.trimmed();
    // Text without the heading is returned whole, so other history notes can be passed in too.
    if (!text.startsWith(kTechnicianNote))
        return text;
    return text.mid(kTechnicianNote.size()).trimmed();
}

QString ServiceJobCardNotes::technicianNoteTime(const QVariant &value)
{
    // An invalid or null value becomes empty text before parsing.
    const QString text = (value.isValid() && !value.isNull()) ? value.toString().trimmed() : QString();
    const std::optional<QDateTime> moment = IsoDate::parseDateTime(text);
    if (!moment)
        return text;
    return AppDate::displayDateTime(*moment);
}

} // namespace erp
