/*
 * Splits the notes at the last checklist marker: the text after it gives the checklist lines, the
 * text before it the technician note. Without that marker the constructor returns early and the
 * members keep their defaults, so a technician marker alone is not reported.
 */
#include "models/service/job_card_completion_reading.h"

namespace erp {

const QString JobCardCompletionReading::kChecklistMarker = QStringLiteral("SERVICE COMPLETION CHECKLIST:");
const QString JobCardCompletionReading::kTechnicianMarker = QStringLiteral("TECHNICIAN COMPLETION NOTE:");
const QString JobCardCompletionReading::kNoChecklist = QStringLiteral("- No checklist recorded.");

namespace {

bool isChecklistLine(const QString &line)
{
    // Case counts, and the caller has already trimmed the line, so an indented "REASON:" matches
    // while blank lines and kNoChecklist do not.
    for (const char *prefix : {"- DONE:", "- NOT DONE:", "REASON:", "- REASON:"}) {
        if (line.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace

JobCardCompletionReading::JobCardCompletionReading(const QString &notes)
{
    const QString text = notes.trimmed();
    const qsizetype marker = text.lastIndexOf(kChecklistMarker);
    if (marker < 0)
        return;
    m_hasChecklist = true;

    const QString before = text.left(marker).trimmed();
    const QString after = text.mid(marker + kChecklistMarker.size()).trimmed();
    for (const QString &raw : after.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (isChecklistLine(line))
            m_lines.append(line);
    }
    const qsizetype note = before.lastIndexOf(kTechnicianMarker);
    m_hasTechnicianMarker = note >= 0;
    if (m_hasTechnicianMarker)
        m_technicianNote = before.mid(note + kTechnicianMarker.size()).trimmed();
}

} // namespace erp
