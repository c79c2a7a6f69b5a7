#pragma once

#include "utils/row.h"

#include <QDialog>

class QPushButton;

namespace erp {

// The customer communication notes of one job card, newest first, as
// stored. "ADD NOTE" closes it with kAddNote so the caller asks for a note.
class ServiceJobCardNoteHistoryDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("CUSTOMER COMMUNICATION HISTORY");
    static inline const QString kEmpty = QStringLiteral("No customer communication notes yet.");
    static constexpr int kAddNote = 2;

    explicit ServiceJobCardNoteHistoryDialog(const Rows &notes, QWidget *parent = nullptr);

    // Each card's lines as shown, in the order shown: the type first.
    QList<QStringList> shownNotes() const { return m_shown; }
    QPushButton *addNoteButton() const { return m_addNote; }
    QPushButton *closeButton() const { return m_close; }

private:
    QWidget *noteCard(const Row &note);

    QList<QStringList> m_shown;
    QPushButton *m_addNote = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace erp
