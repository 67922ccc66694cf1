// The JSON documents of the tool's reports (see jsonoutput.h for the rules
// every document follows). Each builder returns the whole document.
#pragma once

#include "configcompare.h"
#include "historyclock.h"
#include "loggerconfig.h"
#include "portdescription.h"
#include "speedfinder.h"
#include "stationhistory.h"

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

// find --json: port, found (the bit rate that answered, a number; null when
// none did), tried (the bit rates in the order tried), result (the exit
// status) and message (what standard error says).
QJsonObject FindJson(const QString& port, const SpeedSearch& search, int result,
                     const QString& message);

// history --json: history (the repository's folder) and loggers
// [{serial_number, name, id (the newest commit), time (ISO 8601 with its
// offset), task, author}].
QJsonObject HistoryLoggersJson(const QString& root,
                               const std::vector<LoggerHistorySummary>& loggers);

// history SN --json: serial_number and versions, newest first [{id,
// short_id, time, author, subject, task, logger_clock (the Logger-Clock
// trailer as written, null without one), clock (see JsonClockOffset; null
// unless the trailer records an offset)}], and drift (see
// HistoryDriftJson) from the oldest reading since the clock was last set
// to the newest, null when the history holds no such pair.
QJsonObject HistoryVersionsJson(const QString& serialNumber,
                                const std::vector<HistoryVersion>& versions,
                                const std::vector<VersionClock>& clocks);

// history SN --show REV --json: serial_number, revision (REV as given), id
// (the commit's) and file, the version's file as text: each byte one
// character (ISO 8859-1), CR LF kept.
QJsonObject HistoryFileJson(const QString& serialNumber, const QString& revision,
                            const QString& commitId, const QByteArray& file);

// A drift: s_per_day (positive: the logger's clock gains),
// uncertainty_s_per_day, text ("gains 1.73 s/day, ±0.02 s/day"), from and
// to (the ids of the older and the newer reading).
QJsonObject HistoryDriftJson(const ClockDrift& drift, const QString& fromId, const QString& toId);

// history SN --diff REV [REV2] --json: a diff document (see DiffJson: first
// and second are the revisions as given, "newest" for the default, the
// differences come masked) with serial_number, first_id, second_id,
// first_clock and second_clock (see JsonClockOffset; null without an
// offset), drift (see HistoryDriftJson; null when the two versions give
// none) and drift_note (why there is none; null with a drift).
QJsonObject HistoryDiffJson(const QString& serialNumber, const RevisionPairClock& clocks,
                            const std::vector<FieldDifference>& differences);

} // namespace corvina
