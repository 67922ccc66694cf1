// The differences between two versions of a logger's file, field by field
// as `diff` lists them, with the PIN and the passwords masked.
#pragma once

#include "configcompare.h"

#include <QByteArray>

#include <vector>

namespace corvina {

// Reads both files as opening them would and compares first with second.
// A secret field (the SIM PIN and the passwords) shows "••••" for a set
// value and stays empty when unset, so a difference is named without its
// text.
std::vector<FieldDifference> HistoryDifferences(const QByteArray& first, const QByteArray& second);

// Reads a version's file into cfg as opening the file would: every field
// the file names is written, the others keep their values.
void LoadHistoryFile(LoggerConfig& cfg, const QByteArray& script);

// True for the fields whose values are never shown.
bool IsSecretField(const QString& where, const QString& field);

} // namespace corvina
