#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace erp {

// Confirms a saved job card at the bottom of the screen's window, with an
// "Open Job Card" action that closes the notice and then runs `openAction`.
// A notice already on screen is replaced at once, never queued; this one
// closes by itself after the usual time.
void showJobCardSaveNotice(QWidget *context, const QString &message, std::function<void()> openAction);

} // namespace erp
