// Reads configuration lines - a file line, or a logger's answer holding many
// lines - into the model. Only fields that a line names are written.
//
// The text is cut at every CR; text after the last CR is never examined, so a
// line counts only when a CR follows it. Within a line every character below
// 0x1F or above 0x7F is removed first. Channel numbers outside their table,
// unknown keys and unknown field letters are ignored.
#pragma once

#include "loggerconfig.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace corvina {

// Returns how many of the lines named something of the configuration: a key
// it knows, or a channel line whose number is within its table.
int ParseConfigScript(LoggerConfig& cfg, QByteArrayView text);

// Told of each field of a configuration line that a line set, named as the
// comparison names it (where "AIN12", field "RANGE"; "Modem" "ModemMode";
// "EWS3" "T16"). A field is named only when its value came from the line
// alone: a range code outside 1-8, a digital type letter not set to 1, a
// notification flag other than 0 or 1, an Ftp or EWS value other than 0 or
// 1 leave the field as it was and name nothing. Keys no configuration line
// carries (SN, Version, the clock) name nothing either.
using NamedFieldSink = std::function<void(const QString& where, const QString& field)>;

// ParseConfigScript, telling named (when not null) every field it sets.
int ParseConfigScript(LoggerConfig& cfg, QByteArrayView text, const NamedFieldSink* named);

// The key ("SN", "Name", ...) that ParseConfigScript takes one line (without
// its CR) for, by its own rules; empty when the line holds none.
QString KeyFoundInLine(QByteArrayView line);

// Whether ParseConfigScript keeps a byte of a line (0x1F to 0x7F).
bool ByteKeptByParser(unsigned char c);

} // namespace corvina
