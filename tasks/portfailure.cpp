/*
 * Builds the text shown for a port failure, with different text for each kind of failure. A
 * network URL gets the result's message plus a line naming the network cause. A permission error
 * names the group to join. A busy port adds each process found holding the device, with advice for
 * two known programs. Anything else gets the plain result message.
 */
#include "portfailure.h"

#include "loggertasks.h"
#include "networkurl.h"

#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>

namespace corvina {

namespace {

// The group that may use the device: its owner group, unless that is root's.
QString DeviceGroup(const QString& device) {
    struct stat st {};
    // Falls back to "dialout" when the path is empty, stat fails, the owner group is root's (gid
    // 0) or getgrgid finds no entry.
    if (!device.isEmpty() && stat(device.toLocal8Bit().constData(), &st) == 0 && st.st_gid != 0) {
        if (const group* g = getgrgid(st.st_gid))
            return QString::fromLocal8Bit(g->gr_name);
    }
    return QStringLiteral("dialout");
}

// Only the two named programs get advice; any other holder yields an empty string, which the
// caller skips.
QString KeepAwayAdvice(const QString& program) {
    if (program == QLatin1String("ModemManager"))
        return QStringLiteral(
            "ModemManager tries every new USB serial adapter as a modem. The udev rule "
            "60-corvinasetup.rules keeps it away from the common adapters (see the README), "
            "or stop it: sudo systemctl stop ModemManager");
    if (program == QLatin1String("brltty"))
        return QStringLiteral(
            "brltty takes some USB serial adapters for braille displays. Without a braille "
            "display, remove it: sudo apt-get remove brltty");
    return {};
}

} // namespace

QString PortFailureMessage(const CSerialException& e, const QString& procRoot) {
    if (LooksLikeNetworkUrl(e.m_strDevice)) {
        const int result = ResultOfPortFailure(e);
        return TaskResultMessage(LoggerTaskKind::Retrieve, result) + QLatin1Char('\n') +
               NetworkFailureCause(e.m_dwError, e.m_strDevice);
    }
    // The device itself, not the ports folder's link to it.
    const QString canonical = QFileInfo(e.m_strDevice).canonicalFilePath();
    // canonicalFilePath is empty when the path does not resolve, so the device name as reported is
    // kept then.
    const QString device = canonical.isEmpty() ? e.m_strDevice : canonical;
    // Permission errors are checked before ResultOfPortFailure, so they never fall through to the
    // generic result message.
    if (e.m_dwError == EACCES || e.m_dwError == EPERM) {
        const QString group = DeviceGroup(device);
        return QStringLiteral("No permission to open %1. Add your user to the group '%2' "
                              "(sudo adduser $USER %2) and log in again.")
            .arg(device.isEmpty() ? QStringLiteral("the port") : device, group);
    }
    const int result = ResultOfPortFailure(e);
    // The port messages are the same for every kind of task.
    QString message = TaskResultMessage(LoggerTaskKind::Retrieve, result);
    // Holders are looked up only for a busy port whose device name is known; every other result
    // returns its message unchanged.
    if (result != kResultPortBusy || device.isEmpty())
        return message;
    for (const PortProcess& holder : ProcessesHolding(device, procRoot)) {
        message += QStringLiteral("\n%1 is open in %2 (process %3).")
                       .arg(device, holder.Name)
                       .arg(holder.Pid);
        const QString advice = KeepAwayAdvice(holder.Name);
        if (!advice.isEmpty())
            message += QLatin1Char('\n') + advice + QLatin1Char('.');
    }
    return message;
}

} // namespace corvina
