// The main window's size, position, maximised state and toolbar position,
// kept in the per-user settings beside the recent-file list (section
// "Window": Geometry and State) so that the next run opens as this one closed.
#pragma once

class QMainWindow;
class QSettings;

namespace corvina {

// Stores the window's geometry and the placement of its toolbars and docks.
// The toolbars are told apart by their object names.
void SaveWindowPlacement(QSettings& settings, const QMainWindow& window);

// Gives the window what SaveWindowPlacement stored, before it is shown. A
// setting that is missing, cannot be read or is cut short leaves the window's
// own size and toolbar position alone; a position off every screen of this run is moved
// onto one by the toolkit. Returns true when a stored geometry was taken.
bool RestoreWindowPlacement(QSettings& settings, QMainWindow& window);

} // namespace corvina
