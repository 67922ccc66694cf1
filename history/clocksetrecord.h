// Recording a setting of the logger's clock that sent no configuration
// (clock --set, the program's Set Clock) in the station history.
//
// The setting is a commit of the logger's own that leaves its file as it is,
// with the trailers Task ("set clock"), Port, Result, Program, Logger-Clock
// (the offset measured after the setting) and Clock-Set (see
// historyclock.h), so that no drift is worked out across it.
#pragma once

#include "clockoffset.h"
#include "historyjob.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvina {

struct ClockSettingFacts {
    QString serialNumber; // as the logger named itself
    QString port;         // "COM7"
    ClockOffset after;    // measured after the setting; invalid: none
    QDateTime when;       // invalid: now
};

// The record for a setting, made on the logger's file as it is (file).
HistoryRecord ClockSettingRecord(const ClockSettingFacts& facts, const QByteArray& file);

// Records the setting in the repository at root. A history that does not
// exist yet, or that holds no version of the logger, records nothing and
// warns of nothing (no reading before the setting can be mistaken for one
// after it); status then Unchanged. An unknown serial number warns.
JobRecordOutcome RecordClockSettingInHistory(const QString& root, const ClockSettingFacts& facts);

} // namespace corvina
