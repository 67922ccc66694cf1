// The fields of a configuration as its lines carry them: one table that the
// writer, the comparison, the masking of secrets and the report walk.
//
// A configuration file is 46 kinds of line in a fixed order (LineKind); the
// channel kinds repeat once per channel. Each kind is one ConfigLine:
// - a fixed text ("EWS 0", "SaveConfig");
// - a key line, "Key value", with one field ("MeasInterval 60");
// - a channel line, "a 12, M=1, U=0, G=3, ...": the line's letter, the
//   channel number, then each field as ", " letter "=" value;
// - the SMS numbers, "SmsNumber 3 " and the number.
// Each field names its record and member (ConfigField::value), how it is
// written (FieldCodec), how the forms name it and whether it is a secret.
//
// Each field also holds the value a new configuration gives it, which
// ResetToDefaults applies by walking the table.
//
// Adding a key: its member in LoggerConfig, a LineKind, a row here (in
// configfields.cpp) and its place in the parser's search order (with a
// reading rule unless the field is a text taken as it stands).
#pragma once

#include "loggerconfig.h"

#include <QString>

#include <array>
#include <span>
#include <variant>

namespace corvina {

// The kinds of line in file order; the numbers are the positions of their
// first line's kind in a file and never change.
enum class LineKind : int {
    EwsOff = 1, // "EWS 0": the early-warning system is off while a file loads
    SaveFirst,  // "SaveConfig"
    Name,
    MeasInterval,
    MeasDelay,
    LogInterval,
    RepInterval,
    Vref,
    Serial1,
    Serial2,
    DataFormat,
    RS485Address,
    RS485,
    ModemInterval,
    ModemOnTime,
    ModemOnDuration,
    ModemPIN,
    ModemNumber,
    APN,
    IP,
    EmailFrom,
    EmailTo,
    UserName,
    Password,
    TimeServer,
    TimeZone,
    Ftp,
    SmsCenter,
    IPConnect,
    IPConfig,
    UserNameConfig,
    PasswordConfig,
    UserNameApn,
    PasswordApn,
    AnalogShort, // AIN1-AIN8
    AnalogLong,  // AIN9-AIN20
    Digital,
    Internal,
    Serial,
    Output,
    Rule,
    Polynomial,
    SmsNumber,
    SaveBeforeEws, // "SaveConfig"
    EwsState,      // "EWS 1" or "EWS 0" as the configuration has it
    SaveLast,      // "SaveConfig"
};

inline constexpr int kLineKinds = 46;

constexpr int KindNumber(LineKind kind) {
    return static_cast<int>(kind);
}

// How a field's value is written on a line and how the forms show it.
enum class FieldCodec {
    Text,             // as it stands
    Flag,             // "1" for 1, "0" for anything else
    Integer,          // decimal; unsigned values travel as signed ones
    Fixed3,           // three decimals ("12.500")
    Coefficient,      // seven significant digits, as the C library's %.7g
    PolyRef,          // "P3" is written "3"
    OutputRef,        // "O12" is written "12"
    Range,            // "625" is written 3 (see fieldcodes.h)
    Polarity,         // "UNIP" is written 1, anything else 0
    DigitalType,      // "COUNT" is written "C=1"; nothing known "F=0"
    ComPort,          // "COM2" is written "2"
    OutputInput,      // "A3_PT100" is written "A3"; serial value names whole
    NotificationBits, // T16 down to T1 as 16 characters; compared as T1-T16
    DataFormat,       // "Default" is written 0, "CSV" 1, others as they stand
    ModemMode,        // "EMAIL" is written 0, anything else 1
    ClockTime,        // the modem's switch-on hour and minute, "7:30:00"
    Blank,            // always two blanks: the logger's own value is never set
};

// Where a field's value lives in one configuration.
using FieldValue =
    std::variant<const QString*, const int32_t*, const uint32_t*, const uint8_t*, const float*,
                 const std::array<Flag, kSmsNumbers>*, const ModemSettings*>;

struct ConfigField {
    // Channel lines: the letter in front of "=" ('G'), or 0 where the codec
    // writes its own letter (the digital type). Key lines: 0.
    char letter;
    // As the forms and the comparison name the field: "RANGE", "ModemMode";
    // a key line's key unless the forms name it otherwise.
    const char* caption;
    FieldCodec codec;
    // The record and member: index is the channel number - 1 (0 for key lines).
    FieldValue (*value)(const LoggerConfig& cfg, size_t index);
    bool secret = false;
    // The value a new configuration gives the field in every entry, as
    // FieldModelText writes it; nullptr where a new configuration leaves the
    // field as it was (the EWS switch, the SMS numbers and a rule's flags).
    const char* fresh = nullptr;
};

enum class LineShape { Fixed, Key, Channel, NumberedKey };

struct ConfigLine {
    LineKind kind;
    LineShape shape;
    // Fixed lines: the text. Key lines: the key. Channel lines: the letter.
    const char* text;
    // "System" or "Modem" for key lines; "AIN%1" (the channel for %1) for
    // the others.
    const char* where;
    // What the line carries, for messages; %1 is the channel.
    const char* subject;
    int firstChannel = 0; // channels the file holds lines for; 0 for single lines
    int lastChannel = 0;
    int entries = 0;  // channels the configuration has room for
    bool sent = true; // false for lines a send leaves out (Vref, the modem's number)
    std::span<const ConfigField> fields{};
};

// Every kind, in kind order: ConfigLines()[KindNumber(k) - 1] is kind k.
std::span<const ConfigLine> ConfigLines();
const ConfigLine& LineOf(LineKind kind);
// Nothing for a number that is not a kind.
const ConfigLine* LineOfNumber(int kind);

// The value's text on its line. index as for ConfigField::value.
QString FieldWireText(const ConfigField& field, const LoggerConfig& cfg, size_t index);
// The value as the configuration holds it: a text as it stands, a number in
// decimals (a float as the C library's %.7g), the modem's switch-on time as
// "7:30". index as for ConfigField::value.
QString FieldModelText(const ConfigField& field, const LoggerConfig& cfg, size_t index);
// Gives every field that has a new-configuration value that value, in every
// entry of its table.
void ApplyFreshFieldValues(LoggerConfig& cfg);
// The member of a field held as a T (QString, Flag, float, ...), to change
// it; nullptr for a field held otherwise. index as for ConfigField::value.
template <typename T> T* FieldMember(const ConfigField& field, LoggerConfig& cfg, size_t index) {
    // cfg is not const: neither is the member the table points at.
    const FieldValue value = field.value(cfg, index);
    const auto* member = std::get_if<const T*>(&value);
    return member ? const_cast<T*>(*member) : nullptr;
}
// What the forms show for a value written wire.
QString FieldShownText(FieldCodec codec, const QString& wire);

// "AIN12", "System", ...
QString LineWhere(const ConfigLine& line, int channel);
// "analog input AIN12", "Name", ...
QString LineSubject(const ConfigLine& line, int channel);

// The field named where and field ("Modem" "Password"), with its line;
// nullptr when no field has that name. Channel fields are looked up by
// their where-name with any channel number.
const ConfigField* FindField(const QString& where, const QString& field,
                             const ConfigLine** line = nullptr);

} // namespace corvina
