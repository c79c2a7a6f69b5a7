#pragma once

#include "bench_common.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>

#include <vector>

// One typed character, handled as the field handles a key press.
inline void benchPress(QLineEdit *field, QChar character)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(field, &down);
    QApplication::processEvents();
}

// Types each text afresh and times every keystroke of it.
inline std::vector<double> benchTypeAll(QLineEdit *field, const QStringList &texts, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        for (const QString &text : texts) {
            field->setFocus();
            field->clear();
            for (const QChar c : text)
                times.push_back(benchMillis([&] { benchPress(field, c); }));
        }
    }
    return times;
}
