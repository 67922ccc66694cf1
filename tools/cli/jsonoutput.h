// The tool's machine-readable output: every command that takes --json
// prints one JSON document on standard output through these helpers (or,
// for a stream of rows, one JSON object per line). Messages stay on standard
// error and the exit status stays the command's own.
//
// Every document and every streamed object carries "schema": kJsonSchema.
// Later versions of the tool only add keys to a schema; a change that would
// rename or remove one gets a new schema number.
#pragma once

#include "clockoffset.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace corvina {

inline constexpr int kJsonSchema = 1;

// Removes every "--json" from args; true when there was one.
bool TakeJsonFlag(QStringList& args);

// A new document: {"schema": 1}.
QJsonObject JsonDocument();

// Prints the document, indented, with a line end. False when standard
// output could not take it.
bool PrintJson(const QJsonObject& document);

// Prints the object on one line and flushes it (newline-delimited JSON), so
// that a pipe sees it at once. False when standard output is gone.
bool PrintJsonLine(const QJsonObject& object);

// An offset as the documents hold it: offset_s (the logger's clock minus
// the PC's, in seconds), uncertainty_s, precise, measured_at (the PC's time
// of the reading, ISO 8601 in UTC) and text (as the program shows it).
// Null for an invalid offset.
QJsonValue JsonClockOffset(const ClockOffset& offset);

// A key for each caption: the caption itself, and for a caption that came
// before (or is one of `taken`) the caption with " #2", " #3"... appended,
// so that no column hides another.
QStringList UniqueJsonKeys(const QStringList& captions, const QStringList& taken = {});

} // namespace corvina
