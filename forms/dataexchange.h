// The data exchange between a form's controls and the configuration model.
//
// A form declares its bindings once, in the order the exchange runs them. An
// exchange runs every binding in that order, in one direction: "load" sets the
// controls from the model, "store" sets the model from the controls. A store
// stops at the first binding whose text fails validation: its message is shown
// (caption: the application's name), the focus goes to that control with its
// text selected, the fields bound before it hold their new values and the
// field itself and those after it keep their old ones.
//
// A control the user cannot change (disabled, hidden or read-only, see
// UserCanChange) never fails a store: when its text holds no valid value,
// nothing is shown, its field keeps the model's value and the store goes on.
// A value the user could not have typed (a file's "Vref inf" shown in a
// disabled box) must not keep every later field of its form from being stored.
// When its text is valid, it is stored like any other.
#pragma once

#include "loggerconfig.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace corvina {

class CView;

class CDataExchange {
public:
    CDataExchange(CView* view, bool saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(view) {}

    const bool m_bSaveAndValidate; // true: store controls into the model
    CView* const m_pDlgWnd;

    // Shows message, puts the focus into control with its text selected, and
    // marks the exchange as failed. During a store, for the control of the
    // running binding when the user cannot change it: shows nothing, and only
    // marks the binding's field as kept.
    void Fail(QWidget* control, const QString& message);
    bool Failed() const { return m_failed; }

    // Called by the binding list before each binding with its control.
    void BeginBinding(QWidget* control);
    // The running binding refused its control's text and left its field alone.
    bool FieldKept() const { return m_kept; }

private:
    bool m_failed = false;
    QWidget* m_locked = nullptr; // the running binding's control, when the user cannot change it
    bool m_kept = false;
};

// Field accessors: given the model, the field a binding moves.
template <class T> using FieldRef = std::function<T&(LoggerConfig&)>;

// The text a float shows: the shortest text that reads back to the same float
// ("1", "0", "2500", "1.234567").
QString FormatFloatField(float value);

// Number boxes remember the text a load (or a store) showed in them. A store
// reads a box only when the user changed that text: a value shown and left
// alone is kept exactly as the model holds it, so looking at a form changes
// nothing.
inline constexpr const char* kShownNumberProperty = "corvinaShownNumber";
// Sets the box's text and remembers it as the one shown.
void ShowNumberText(QWidget* w, const QString& text);
// True when the box's text is not the one last shown (or none was shown).
bool NumberTextChanged(QWidget* w);

class CBindingList {
public:
    // Text field and edit box or combo box: the whole text, nothing trimmed.
    void Text(int id, FieldRef<QString> field);
    // Flag and check box.
    void Check(int id, FieldRef<Flag> field);
    // Float and edit box. The whole text must be one number (see numbertext.h);
    // "Enter a number." otherwise.
    void Float(int id, FieldRef<float> field);
    // Signed integer and edit box: the whole text one whole number within
    // [min, max]; message otherwise.
    void Integer(int id, FieldRef<int32_t> field, const QString& message, int64_t min = INT32_MIN,
                 int64_t max = INT32_MAX);
    // Attaches a control object to the form (port combo, progress bar); moves
    // no data, but a missing control is reported like every other binding's.
    void Control(int id);
    // Anything else: run(exchange, control, model) returns false after calling
    // exchange.Fail.
    using Runner = std::function<bool(CDataExchange&, QWidget*, LoggerConfig&)>;
    void Custom(int id, Runner run);

    // Runs the bindings in order; false when a store stopped at a failure.
    bool Run(CDataExchange& dx, LoggerConfig& cfg) const;

    size_t size() const { return m_bindings.size(); }
    int IdAt(size_t i) const { return m_bindings[i].id; }

private:
    struct Binding {
        int id;
        Runner run;
    };
    std::vector<Binding> m_bindings;
};

} // namespace corvina
