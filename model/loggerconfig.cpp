#include "loggerconfig.h"

#include "configfields.h"
#include "sensorcatalogue.h"

namespace corvina {

LoggerConfig theConfig;

namespace {
const char* const kInternalAliases[kInternalInputsUsed] = {
    "V3V",   "VRTC", "VPOWER", "VOUT",  "VMAIN", "PA",    "GSM",  "RG10M",    "RG1H",    "RG6H",
    "RG24H", "A-B",  "IIN13",  "IIN14", "TD",    "SENOK", "ACCU", "SUM1_24H", "SUM2_24H"};
} // namespace

void ResetToDefaults(LoggerConfig& cfg) {
    // Every field a configuration's lines carry takes its value from the
    // field table; what follows are the values the lines do not carry.
    ApplyFreshFieldValues(cfg);
    cfg.Polys[0].A1 = 1.0f; // P1 is the identity

    for (AnalogInput& a : cfg.Analog)
        a.Sensor.clear();
    for (DigitalInput& d : cfg.Digital)
        d.Sensor.clear();
    for (int n = 0; n < kInternalInputsUsed; ++n)
        cfg.Internal[n].Alias = QString::fromLatin1(kInternalAliases[n]);
    ClearSensorCatalogue(cfg);

    SystemSettings& sys = cfg.System;
    sys.SN.clear();
    sys.SetTime = 0;
    sys.DisplaySize = QStringLiteral("Small (6 lines)");
    cfg.Link.PortName.clear();
    cfg.Link.PortSpeed = QStringLiteral("115200");
    cfg.Link.SetSystemTime = 0;
}

} // namespace corvina
