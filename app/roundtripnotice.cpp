/*
 * Maps a round-trip problem to the form that edits it, using the prefix of the problem's location.
 * It then shows that form and a warning, and puts the focus in the box whose text matches the
 * problem's value.
 */
#include "roundtripnotice.h"

#include "formtable.h"
#include "mainfrm.h"
#include "messagebox.h"
#include "shellresources.h"
#include "view.h"

#include <QComboBox>
#include <QLineEdit>

namespace corvina {

int FormOfRoundTripProblem(const RoundTripProblem& problem) {
    static const struct {
        const char* prefix;
        int form;
    } kForms[] = {{"AIN", 1}, {"DIN", 2}, {"SIN", 3}, {"IIN", 4},    {"OUT", 5},
                  {"P", 5},   {"EWS", 6}, {"SMS", 6}, {"System", 7}, {"Modem", 8}};
    for (const auto& f : kForms)
        if (problem.where.startsWith(QLatin1String(f.prefix)))
            return f.form;
    return 0;
}

void ShowRoundTripProblem(CMainFrame& frame, const RoundTripProblem& problem, const QString& lead) {
    QString text = lead + QLatin1Char(' ') + problem.message + QLatin1Char('.');
    const int form = FormOfRoundTripProblem(problem);
    QWidget* box = nullptr;
    if (const FormInfo* info = FindForm(form)) {
        text += QStringLiteral("\n\nChange it on the %1 form.").arg(QLatin1String(info->label));
        // SwitchView stores the visible form first. If that form refuses a value it stays shown,
        // and the search below then looks in that form instead.
        frame.SwitchView(form);
        if (CView* view = frame.GetActiveView()) {
            // A visible line edit holding exactly the value wins. Editable combo boxes are checked
            // only when no edit matched, and the first matching one is kept.
            for (QLineEdit* edit : view->findChildren<QLineEdit*>()) {
                if (edit->text() == problem.value && edit->isVisible()) {
                    box = edit;
                    break;
                }
            }
            for (QComboBox* combo : view->findChildren<QComboBox*>()) {
                if (!box && combo->isEditable() && combo->currentText() == problem.value)
                    box = combo;
            }
        }
    }
    MessageBoxOk(&frame, AppName(), text, MessageIcon::Warning);
    // The focus is set after the modal message closes, so it lands in the box.
    if (box)
        box->setFocus(Qt::OtherFocusReason);
}

} // namespace corvina
