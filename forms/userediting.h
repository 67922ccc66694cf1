// Whether the user can change a control's value on the screen.
#pragma once

class QWidget;

namespace corvina {

// True when the user can change control's value: it is enabled, it is not
// hidden (by itself or by a parent up to form, whether the form's template or
// a control profile hid it), and it is not a read-only edit box. Whether form
// itself is shown at the moment does not matter, so a form that is not the
// visible one answers as it will when it is shown. A null control counts as
// changeable.
bool UserCanChange(const QWidget* control, const QWidget* form);

} // namespace corvina
