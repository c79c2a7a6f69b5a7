#pragma once

#include <QDialog>
#include <QList>
#include <QVariantMap>

#include <optional>

class QListWidget;

namespace erp {

// "Edit Bill Items": the lines of a counter bill, edited on copies. A line is
// deleted at once, edited or added through the field dialog; "Continue"
// answers the lines as they are, even none (the store refuses that).
class InternalBillLinesDialog : public QDialog {
    Q_OBJECT

public:
    InternalBillLinesDialog(QWidget *parent, const QList<QVariantMap> &lines);

    static std::optional<QList<QVariantMap>> editLines(QWidget *context, const QList<QVariantMap> &lines);

    const QList<QVariantMap> &lines() const { return m_lines; }
    // What each entry shows: its name over "<quantity> x <unit price>".
    QStringList shownEntries() const;
    void editLine(int index);
    void removeLine(int index);
    void addLine();

private:
    void refresh();

    QList<QVariantMap> m_lines;
    QListWidget *m_list = nullptr;
};

} // namespace erp
