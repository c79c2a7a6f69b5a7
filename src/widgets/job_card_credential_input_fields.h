#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace erp {

class PatternLockField;

// The device login fields of a job card for its category: the recorder and
// its mobile app for "CCTV", the login of a "Computer & Laptop", the PIN and
// lock pattern of a "Mobile"; nothing for other categories. Passwords and
// PINs are masked until the user reveals them, one at a time; revealing lasts
// across category changes. The owner reads the texts and hears of pattern
// changes; the fields keep their texts when the category changes.
class JobCardCredentialInputFields : public QWidget {
    Q_OBJECT

public:
    enum class Field {
        DvrUserId,
        DvrPassword,
        VideoPassword,
        CctvMobileLoginId,
        CctvMobileLoginPassword,
        ComputerLoginId,
        ComputerPassword,
        MobilePin,
    };
    static constexpr int kFieldCount = 8;
    using PatternCallback = std::function<void(const QList<int> &)>;

    explicit JobCardCredentialInputFields(QWidget *parent = nullptr);

    void setCategory(const QString &category);
    QString category() const { return m_category; }
    // Whether the category has any fields here.
    bool isShowingFields() const;

    // Whether the category shows the field (whether or not on screen yet).
    bool isFieldShown(Field which) const { return !m_rows.at(static_cast<int>(which))->isHidden(); }
    QLineEdit *field(Field field) const { return m_fields.at(static_cast<int>(field)); }
    QString text(Field field) const;
    void setText(Field field, const QString &text);
    void clearTexts();

    // The owner's pattern, shown without calling the callback.
    void setPattern(const QList<int> &points);
    void setPatternCallback(PatternCallback callback) { m_onPattern = std::move(callback); }
    // The pattern field of the category (shown only while revealed); null
    // when the category has none.
    PatternLockField *patternField() const;
    // The Show / Hide button of the category's pattern; null without one.
    QToolButton *patternRevealButton() const;
    // What stands for the pattern while it is masked.
    QString patternMaskText() const;

    void setInputEnabled(bool enabled);
    bool isInputEnabled() const { return m_enabled; }
    void setCompact(bool compact);

    // Mask keys: "dvr", "video", "cctvMobile", "computer", "mobile", and for
    // the patterns "cctvPattern" and "mobilePattern".
    bool isMasked(const QString &maskKey) const { return m_masked.value(maskKey, true); }
    // The Show / Hide button of a secret field; null for a plain one.
    QToolButton *revealButton(Field field) const { return m_reveal.value(static_cast<int>(field)); }

private:
    struct Spec {
        Field field;
        QString label;
        QString icon;
        QString maskKey;
    };

    struct PatternSlot {
        PatternLockField *field = nullptr;
        QWidget *maskRow = nullptr;
        QLabel *maskText = nullptr;
        QToolButton *reveal = nullptr;
        QString maskKey;
        QString title;
    };

    QWidget *makeRow(const Spec &spec);
    PatternSlot makePattern(const QString &title, const QString &objectName, const QString &maskKey);
    const PatternSlot *currentPattern() const;
    void toggle(const QString &maskKey);
    void applyMasks();
    void applyLayout();

    QString m_category;
    bool m_enabled = true;
    bool m_compact = false;
    QList<Spec> m_specs;
    std::array<QLineEdit *, kFieldCount> m_fields{};
    std::array<QWidget *, kFieldCount> m_rows{};
    QHash<int, QToolButton *> m_reveal;
    QHash<QString, bool> m_masked;
    PatternSlot m_cctvPattern;
    PatternSlot m_mobilePattern;
    QList<int> m_points;
    PatternCallback m_onPattern;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace erp
