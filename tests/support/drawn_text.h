#pragma once

#include <QAbstractButton>
#include <QString>

namespace erp::test {

// What a button draws of its text: a single "&" marks the next letter as
// its shortcut and is not drawn; "&&" draws one "&".
inline QString drawnText(const QAbstractButton *button)
{
    QString drawn;
    const QString text = button->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && ++i == text.size())
            break;
        drawn.append(text.at(i));
    }
    return drawn;
}

} // namespace erp::test
