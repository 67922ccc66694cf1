/*
 * Decides whether the user can change a control by checking whether it is enabled, visible up to
 * the form, and not a read-only line edit.
 */
#include "userediting.h"

#include <QLineEdit>
#include <QWidget>

namespace corvina {

bool UserCanChange(const QWidget* control, const QWidget* form) {
    if (!control)
        return true;
    if (!control->isEnabled())
        return false;
    // Without a form, only the control's own hidden flag counts.
    if (form ? !control->isVisibleTo(form) : control->isHidden())
        return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(control); edit && edit->isReadOnly())
        return false;
    return true;
}

} // namespace corvina
