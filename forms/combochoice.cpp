#include "combochoice.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QObject>

namespace corvina {

namespace {

// A wheel over a combo without the focus goes on, ignored, to the widgets
// below it (for a wheel from the window system: up to the scrolling form).
class WheelNeedsFocus : public QObject {
public:
    explicit WheelNeedsFocus(QComboBox* combo) : QObject(combo), m_combo(combo) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_combo && event->type() == QEvent::Wheel && !m_combo->hasFocus()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QComboBox* m_combo;
};

// Marks the time in which the combo reacts to a typed text being confirmed.
// The combo looks the text up among its items when its edit part reports
// Enter or the end of editing (also on leaving the box), selects the item
// that carries the text and reports that as "activated" like a choice from
// the list. The guard's slots run before and after the combo's own, since
// slots run in the order they were connected: the first pair is connected
// before the edit part is handed to the combo, the second after.
class TypedTextGuard : public QObject {
public:
    explicit TypedTextGuard(QComboBox* combo) : QObject(combo) {
        const QString shown = combo->currentText();
        auto* edit = new QLineEdit;
        auto begin = [this] { ++m_depth; };
        auto end = [this] { --m_depth; };
        connect(edit, &QLineEdit::returnPressed, this, begin);
        connect(edit, &QLineEdit::editingFinished, this, begin);
        combo->setLineEdit(edit);
        connect(edit, &QLineEdit::returnPressed, this, end);
        connect(edit, &QLineEdit::editingFinished, this, end);
        combo->setEditText(shown);
    }
    bool ConfirmingTypedText() const { return m_depth > 0; }

private:
    int m_depth = 0;
};

// The part of type T that SetUpFormCombo gave combo, or null.
template <class T> T* OwnPart(const QComboBox* combo) {
    for (QObject* child : combo->children())
        if (auto* part = dynamic_cast<T*>(child))
            return part;
    return nullptr;
}

} // namespace

void SetUpFormCombo(QComboBox* combo) {
    if (!combo)
        return;
    if (combo->isEditable()) {
        if (!OwnPart<TypedTextGuard>(combo))
            new TypedTextGuard(combo);
        // Completing "a" to the first item that begins with it, and taking
        // that on leaving the box, would be a choice the user did not make.
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
    }
    combo->setFocusPolicy(Qt::StrongFocus);
    if (!OwnPart<WheelNeedsFocus>(combo))
        combo->installEventFilter(new WheelNeedsFocus(combo));
}

void ConnectListChoice(QComboBox* combo, QObject* context, std::function<void(int)> handler) {
    if (!combo)
        return;
    SetUpFormCombo(combo);
    const TypedTextGuard* guard = OwnPart<TypedTextGuard>(combo);
    QObject::connect(combo, &QComboBox::activated, context,
                     [guard, handler = std::move(handler)](int index) {
                         if (guard && guard->ConfirmingTypedText())
                             return;
                         handler(index);
                     });
}

} // namespace corvina
