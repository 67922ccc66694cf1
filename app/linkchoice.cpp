/*
 * Writes the port, speed and flag under three "Link/" keys and reads them back, where each stored
 * value replaces its field only after passing its own check.
 */
#include "linkchoice.h"

#include "loggerconfig.h"

#include <QRegularExpression>
#include <QSettings>

namespace corvina {

namespace {
const QString kPort = QStringLiteral("Link/Port");
const QString kSpeed = QStringLiteral("Link/Speed");
const QString kSetTime = QStringLiteral("Link/SetSystemTime");
// A restored speed must equal one of these strings exactly, so "4800" or " 9600" leaves PortSpeed
// as it was.
const QStringList kSpeeds{"1200", "2400", "9600", "19200", "38400", "57600", "115200"};
} // namespace

void SaveLinkChoice(QSettings& settings, const LinkSettings& link) {
    settings.setValue(kPort, link.PortName);
    settings.setValue(kSpeed, link.PortSpeed);
    // Kept as a bool, so any nonzero flag reads back as 1.
    settings.setValue(kSetTime, link.SetSystemTime != 0);
}

void RestoreLinkChoice(QSettings& settings, LinkSettings& link) {
    static const QRegularExpression portName(QStringLiteral("^COM[0-9]{1,3}$"));
    const QString port = settings.value(kPort).toString();
    if (portName.match(port).hasMatch())
        link.PortName = port;
    const QString speed = settings.value(kSpeed).toString();
    if (kSpeeds.contains(speed))
        link.PortSpeed = speed;
    const QVariant setTime = settings.value(kSetTime);
    // A missing key gives an invalid variant and SetSystemTime keeps its value.
    if (setTime.isValid())
        link.SetSystemTime = setTime.toBool() ? 1 : 0;
}

} // namespace corvina
