#pragma once

#include <QPushButton>

class QLabel;

namespace erp {

// One card of the settings screens: a leading icon, a title, a subtitle and
// a trailing chevron or check mark; the whole card is one button.
class SettingsTile : public QPushButton {
    Q_OBJECT

public:
    enum class Trailing { Chevron, Check, None };

    SettingsTile(const QString &objectName, const QString &iconName, const QString &title, const QString &subtitle,
                 QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setTrailing(Trailing trailing);
    Trailing trailing() const { return m_trailing; }

    // A push button sizes itself by its own (empty) text; the card's height
    // comes from its icon and text rows instead.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_trailingIcon = nullptr;
    Trailing m_trailing = Trailing::Chevron;
};

} // namespace erp
