// How the forms' combo boxes take the user's input, and "chosen from the
// list": one rule for every combo of every form.
//
// Scrolling a long form with the pointer over a closed combo must not change
// it, and a text typed into a combo's edit part is that text, never a choice
// of the item it resembles: a choice presets other controls (a sensor's
// range, an output's links and polynomial), a typed text does not.
#pragma once

#include <functional>

class QComboBox;
class QObject;

namespace corvina {

// Every combo a form template creates goes through this, once it holds its
// items:
// - it takes the focus by a click or Tab only, never by the wheel;
// - a wheel turned over it while it has no focus leaves it alone and goes on
//   to the form below, which scrolls; with the focus, the wheel steps through
//   the list as usual;
// - a combo with an edit part neither completes typed text to an item nor
//   inserts it into the list.
// Calling it again changes nothing.
void SetUpFormCombo(QComboBox* combo);

// Calls handler(index) when the user chooses item index of combo's list: a
// click or Enter in the drop-down list, the arrow keys on the closed combo, or
// the wheel while it has the focus. Never for text typed into the edit part,
// whether confirmed with Enter, Tab or by leaving the box, and even when the
// text is an item's own; never for changes the program makes. Sets the combo
// up first (SetUpFormCombo) if that was not done.
void ConnectListChoice(QComboBox* combo, QObject* context, std::function<void(int)> handler);

} // namespace corvina
