// The program's side of the check that what is saved or sent reads back:
// the message names the form, which is shown with the focus in the box
// that holds the value.
#pragma once

#include "roundtripcheck.h"

#include <QString>

namespace corvina {

class CMainFrame;

// The form (1-8) that edits the problem's field; 0 when none does.
int FormOfRoundTripProblem(const RoundTripProblem& problem);

// Shows the problem's form with the focus in the box holding its value and
// tells the user, lead first ("station.txt was not saved.").
void ShowRoundTripProblem(CMainFrame& frame, const RoundTripProblem& problem, const QString& lead);

} // namespace corvina
