#pragma once

#include <QString>
#include <QStringList>

namespace erp {

// Reads the completion record that closing a job card appends to its notes:
// an optional "TECHNICIAN COMPLETION NOTE:" block, then the
// "SERVICE COMPLETION CHECKLIST:" block with its "- DONE:", "- NOT DONE:"
// and reason lines. A card completed again holds several records; the last
// one counts.
class JobCardCompletionReading {
public:
    static const QString kChecklistMarker;
    static const QString kTechnicianMarker;
    static const QString kNoChecklist; // "- No checklist recorded."

    explicit JobCardCompletionReading(const QString &notes);

    // The notes hold the checklist marker at all.
    bool hasChecklist() const { return m_hasChecklist; }
    // The checklist lines after the last marker, trimmed, in order; other
    // lines are left out.
    const QStringList &checklistLines() const { return m_lines; }
    // What follows the last technician marker before the checklist, trimmed;
    // empty when there is none.
    const QString &technicianNote() const { return m_technicianNote; }
    // A technician marker stands before the checklist, even with no text.
    bool hasTechnicianMarker() const { return m_hasTechnicianMarker; }

private:
    bool m_hasChecklist = false;
    QStringList m_lines;
    QString m_technicianNote;
    bool m_hasTechnicianMarker = false;
};

} // namespace erp
