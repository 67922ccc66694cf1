#include "windowplacement.h"

#include <QByteArray>
#include <QDataStream>
#include <QMainWindow>
#include <QRect>
#include <QSettings>

namespace corvina {

namespace {
const QString kSection = QStringLiteral("Window");
const QString kGeometry = QStringLiteral("Geometry");
const QString kState = QStringLiteral("State");
// Changes when the toolbars or docks change, so that an old state is ignored.
constexpr int kStateVersion = 1;

// The toolkit reads a geometry record cut short as zeros and makes the window
// as small as it can be. The record starts with a magic number, its version
// and the frame and normal rectangles: a record that holds them, with a window
// of some size, is taken.
bool GeometryRecordComplete(const QByteArray& geometry) {
    QDataStream in(geometry);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    in >> magic >> major >> minor >> frame >> normal;
    return in.status() == QDataStream::Ok && magic == 0x1D9D0CB && !frame.isEmpty() &&
           !normal.isEmpty();
}
} // namespace

void SaveWindowPlacement(QSettings& settings, const QMainWindow& window) {
    settings.beginGroup(kSection);
    settings.setValue(kGeometry, window.saveGeometry());
    settings.setValue(kState, window.saveState(kStateVersion));
    settings.endGroup();
}

bool RestoreWindowPlacement(QSettings& settings, QMainWindow& window) {
    settings.beginGroup(kSection);
    const QByteArray geometry = settings.value(kGeometry).toByteArray();
    const QByteArray state = settings.value(kState).toByteArray();
    settings.endGroup();
    // Both refuse data they cannot read and then change nothing.
    const bool restored = GeometryRecordComplete(geometry) && window.restoreGeometry(geometry);
    if (!state.isEmpty())
        window.restoreState(state, kStateVersion);
    return restored;
}

} // namespace corvina
