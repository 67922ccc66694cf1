// The JSON documents of the tool's reports (see jsonoutput.h for the rules
// every document follows). Each builder returns the whole document.
#pragma once

#include "configcompare.h"
#include "loggerconfig.h"
#include "portdescription.h"

#include <QJsonObject>

#include <vector>

namespace corvina {

// retrieve --info --json: the file written, the logger's identity
// (sn, device_model, version), its clock as reported (logger_clock, ISO
// 8601 local time, null when it reported none), offset_s and uncertainty_s
// (null without a clock reading), clock (see JsonClockOffset) and
// serial_drivers [{id, kind, name}].
QJsonObject LoggerInfoJson(const LoggerConfig& cfg, const QString& file);

// diff --json: first and second (a file, or "COMn" for the logger), same,
// differences [{where, field, first, second}] and not_reported
// [{where, field}]. Secret values are "••••" unless showSecrets.
QJsonObject DiffJson(const ConfigComparison& comparison, const QString& first,
                     const QString& second, bool showSecrets = false);

// ports --verbose --json: ports [{port ("COM7"), number, device, by_id,
// vendor_id, product_id, interface, manufacturer, product, serial_number,
// holders [{pid, name}]}]; unknown texts are empty strings.
QJsonObject PortsJson(const std::vector<PortDescription>& ports);

} // namespace corvina
