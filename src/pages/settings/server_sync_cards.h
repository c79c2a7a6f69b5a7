#pragma once

#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace erp {

// The cards both import pages are made of: a rounded card with its own
// column, a figure card (label, the whole number in large type, a small
// note) and a result card of count lines with its first review messages.
class ServerSyncCards {
public:
    // Messages a result card lists before "+ <n> more".
    static constexpr int kShownMessages = 20;

    static QFrame *card(const QString &objectName, QWidget *parent = nullptr);
    static QVBoxLayout *column(QFrame *card);
    static QLabel *text(const QString &text, const QString &objectName = QString(), bool bold = false);
    static QFrame *figure(const QString &objectName, const QString &label, qint64 value, const QString &note);
    // Title, count lines and, with messages, "Review details", the first 20
    // and "+ <n> more" for the rest.
    static QFrame *result(const QString &objectName, const QString &title, const QStringList &lines,
                          const QStringList &messages);
};

} // namespace erp
