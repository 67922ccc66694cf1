/*
 * Moves values between a form's controls and the model. Each kind of binding wraps a runner that
 * reads or writes its control's text. CBindingList::Run calls the runners in declaration order
 * with one CDataExchange, which carries the direction and the failure state. Number boxes remember
 * the text they last showed in a widget property, so a store leaves untouched numbers exactly as
 * the model holds them. BeginBinding notes a control the user cannot change, and Fail on that
 * control only marks its field as kept.
 */
#include "dataexchange.h"

#include "cnumbers.h"
#include "controls.h"
#include "messagebox.h"
#include "numbertext.h"
#include "userediting.h"
#include "view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtDebug>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace corvina {

namespace {

// The kinds are checked in this order; a widget of any other kind reads as empty text.
QString WidgetText(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return {};
}

void SetWidgetText(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) {
            // The edit part shows the text even when no item carries it.
            c->setEditText(text);
        } else {
            // An empty text clears the selection of a list-only combo; any other text selects the
            // item that ComboFindString returns for it.
            c->setCurrentIndex(text.isEmpty() ? -1 : ComboFindString(c, text));
        }
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    }
}

} // namespace

void ShowNumberText(QWidget* w, const QString& text) {
    SetWidgetText(w, text);
    // The property stores the text exactly as it was set, so NumberTextChanged compares like with
    // like.
    if (w)
        w->setProperty(kShownNumberProperty, text);
}

bool NumberTextChanged(QWidget* w) {
    if (!w)
        return false;
    const QVariant shown = w->property(kShownNumberProperty);
    // A box that was never shown a number counts as changed and is read on a store.
    return !shown.isValid() || shown.toString() != WidgetText(w);
}

void CDataExchange::BeginBinding(QWidget* control) {
    // Reset for every binding, so a kept field or a locked control never carries over to the next
    // one.
    m_kept = false;
    m_locked = nullptr;
    if (m_bSaveAndValidate && !UserCanChange(control, m_pDlgWnd ? m_pDlgWnd->Page() : nullptr))
        m_locked = control;
}

void CDataExchange::Fail(QWidget* control, const QString& message) {
    if (control && control == m_locked) {
        // The user could neither see the cause nor mend it.
        m_kept = true;
        return;
    }
    m_failed = true;
    MessageBoxOk(m_pDlgWnd ? m_pDlgWnd->window() : nullptr, AppName(), message,
                 MessageIcon::Warning);
    if (!control)
        return;
    // Once the message box is closed, the failing control gets the focus with its text selected,
    // so typing replaces it.
    control->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(control))
        e->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(control); c && c->lineEdit())
        c->lineEdit()->selectAll();
}

QString FormatFloatField(float value) {
    return FloatFieldText(value);
}

void CBindingList::Text(int id, FieldRef<QString> field) {
    Custom(id, [field](CDataExchange& dx, QWidget* w, LoggerConfig& cfg) {
        if (dx.m_bSaveAndValidate)
            field(cfg) = WidgetText(w);
        else
            SetWidgetText(w, field(cfg));
        return true;
    });
}

void CBindingList::Check(int id, FieldRef<Flag> field) {
    Custom(id, [field](CDataExchange& dx, QWidget* w, LoggerConfig& cfg) {
        auto* box = qobject_cast<QAbstractButton*>(w);
        // A control that is not a button moves nothing and counts as stored.
        if (!box)
            return true;
        Flag& value = field(cfg);
        if (dx.m_bSaveAndValidate) {
            // A file's 2 reads as on; it stays 2 unless the box is changed.
            if (box->isChecked() != (value != 0))
                value = box->isChecked() ? 1 : 0;
        } else {
            // A load resets values outside 0..2 to 0 in the model itself, not only in the box.
            if (value < 0 || value > 2)
                value = 0;
            box->setChecked(value != 0);
        }
        return true;
    });
}

void CBindingList::Float(int id, FieldRef<float> field) {
    Custom(id, [field](CDataExchange& dx, QWidget* w, LoggerConfig& cfg) {
        if (!dx.m_bSaveAndValidate) {
            ShowNumberText(w, FormatFloatField(field(cfg)));
            return true;
        }
        // The text the model's value was shown as reads back to that value:
        // storing it could only round it.
        if (!NumberTextChanged(w))
            return true;
        const auto value = ParseFloatText(WidgetText(w));
        if (!value) {
            dx.Fail(w, QStringLiteral("Enter a number."));
            return false;
        }
        field(cfg) = *value;
        // Shows the stored value in its shortest form and remembers that text. Typing "1.50"
        // stores 1.5 and leaves "1.5" in the box, so a second store does not read it again.
        ShowNumberText(w, FormatFloatField(field(cfg)));
        return true;
    });
}

void CBindingList::Integer(int id, FieldRef<int32_t> field, const QString& message, int64_t min,
                           int64_t max) {
    Custom(id, [field, message, min, max](CDataExchange& dx, QWidget* w, LoggerConfig& cfg) {
        if (!dx.m_bSaveAndValidate) {
            ShowNumberText(w, QString::number(field(cfg)));
            return true;
        }
        if (!NumberTextChanged(w))
            return true;
        const auto value = ParseIntegerText(WidgetText(w));
        // A text that is not one whole number, or lies outside [min, max], fails with the caller's
        // message. With the default bounds, the cast below keeps the value exactly.
        if (!value || *value < min || *value > max) {
            dx.Fail(w, message);
            return false;
        }
        field(cfg) = static_cast<int32_t>(*value);
        ShowNumberText(w, QString::number(field(cfg)));
        return true;
    });
}

void CBindingList::Control(int id) {
    Custom(id, [](CDataExchange&, QWidget*, LoggerConfig&) { return true; });
}

void CBindingList::Custom(int id, Runner run) {
    m_bindings.push_back({id, std::move(run)});
}

bool CBindingList::Run(CDataExchange& dx, LoggerConfig& cfg) const {
    for (const auto& b : m_bindings) {
        QWidget* w = dx.m_pDlgWnd ? dx.m_pDlgWnd->GetDlgItem(b.id) : nullptr;
        if (!w) {
            // A binding without its control is a fault of the form's tables;
            // the other bindings still run.
            qWarning("data exchange: no control %d", b.id);
            continue;
        }
        dx.BeginBinding(w);
        const bool stored = b.run(dx, w, cfg);
        // A runner that returned false after calling Fail on a locked control has set FieldKept,
        // so the list goes on. Any other false, or a failure with its message shown, stops the
        // store at this binding.
        if (dx.Failed() || (!stored && !dx.FieldKept()))
            return false;
    }
    return true;
}

} // namespace corvina
