#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace erp::test {

// Every text a page holds for the user to read: labels, buttons, field
// hints, drop-down entries, tool tips and window titles, hidden ones too
// (they show in some state of the page).
inline QStringList pageTexts(const QWidget *page)
{
    QStringList texts;
    const auto add = [&texts](const QString &text) {
        if (!text.trimmed().isEmpty())
            texts.append(text);
    };
    QList<const QWidget *> widgets{page};
    for (const QWidget *widget : page->findChildren<QWidget *>())
        widgets.append(widget);
    for (const QWidget *widget : widgets) {
        add(widget->toolTip());
        add(widget->windowTitle());
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            add(label->text());
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            add(button->text());
        if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            add(field->placeholderText());
        if (const auto *box = qobject_cast<const QComboBox *>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                add(box->itemText(i));
        }
    }
    return texts;
}

// The texts that speak a developer's words to a shop: product, protocol,
// database, platform and version names. An address the user types or reads
// ("https://...") is the shop's own and is not counted.
inline QStringList developerJargon(const QStringList &texts)
{
    static const QRegularExpression address(QStringLiteral("https?://\\S*"));
    static const QRegularExpression jargon(
        QStringLiteral("\\b(API|APIs|v\\d+|Batch [A-Z]|PostgreSQL|Postgres|SQLite|Windows|Linux|Android|macOS|JSON|"
                       "HTTPS?|IPv4|IPv6|localhost|Ostrel|backend|endpoint)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString &text : texts) {
        if (QString(text).remove(address).contains(jargon))
            found.append(text);
    }
    return found;
}

} // namespace erp::test
