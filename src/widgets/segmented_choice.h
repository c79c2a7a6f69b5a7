#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>

class QPushButton;

namespace erp {

// A row of joined, checkable segments, one per choice, the current one
// checked. Each segment is named `namePrefix` followed by its choice.
class SegmentedChoice : public QWidget {
    Q_OBJECT

public:
    SegmentedChoice(const QStringList &choices, const QString &namePrefix, QWidget *parent);

    void setCurrent(const QString &choice);

Q_SIGNALS:
    void chosen(const QString &choice);

private:
    QHash<QString, QPushButton *> m_segments;
};

} // namespace erp
