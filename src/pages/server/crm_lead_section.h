#pragma once

#include <QFrame>

class QToolButton;
class QVBoxLayout;

namespace erp {

class CrmActivityRow;

// A card of one of a lead's lists: "Follow-ups (3)" as a header that opens
// and closes it, then its rows, or "No records." when it has none. It starts
// open when it has rows. `id` is its object name.
class CrmLeadSection : public QFrame {
    Q_OBJECT

public:
    CrmLeadSection(const char *id, const QString &name, int count, QWidget *parent = nullptr);

    void addRow(CrmActivityRow *row);
    QString title() const;
    bool isExpanded() const;
    void setExpanded(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_expanded = false;
    QToolButton *m_header = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace erp
