// Which input feeds which output channel, and the polynomial it is converted
// with.
//
// An output channel takes the value of one input and converts it with one of
// the sixteen polynomials. The link lives in the input records, not in the
// output: an analog, digital or internal input whose Output is "O<k>" feeds
// output k (1-based) with the polynomial its Poly names; "O0" feeds nothing.
// The serial inputs' values carry no link. The outputs form applies these
// rules when the user chooses an input or a polynomial for an output; they
// read and write only the configuration record.
#pragma once

#include "loggerconfig.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace corvina {

// What an input record's Output holds when it feeds no output.
inline const QString kNoOutput = QStringLiteral("O0");
// "O1" ... "O32" for the 0-based output.
QString OutputName(int output);
// "P1" ... "P16" for the 0-based polynomial row; row 0 is also the
// polynomial of an output whose own choice is not known.
QString PolynomialName(int poly);

enum class OutputSourceKind { None, Analog, Digital, Internal, Serial };

// One value an output may take.
struct OutputSource {
    OutputSourceKind kind = OutputSourceKind::None;
    int channel = 0; // 1-based input channel (serial: the serial input); 0 for None
    // Analog and digital: the sensor, internal: the alias (either may be
    // empty); serial: the name of the value the driver delivers.
    QString name;

    bool operator==(const OutputSource&) const = default;
};

// The text an output's list shows for source and its Input stores: "0",
// "A3", "A3_WS", "D1_RAIN", "I5_VMAIN", "S1_T".
QString OutputSourceText(const OutputSource& source);

// The values an output may take, in list order: none, the measured analog
// (AIN1-4, AIN9-12) and digital (DIN1-4) inputs with their sensor names, the
// internal quantities IIN1-16 with their aliases, and for each serial input
// SIN1-8 with a driver other than "" and "NONE" the values that follow that
// driver's own entry in the logger's driver list (the list ends at the first
// Id 0, and the entry that ends a driver's run of values is not compared).
std::vector<OutputSource> OutputSources(const LoggerConfig& cfg);
// Their texts, in the same order.
QStringList OutputInputItems(const LoggerConfig& cfg);

// The item that shows a stored Input: the first, from the second item round
// to the first, that begins with it (ignoring case) without running on into a
// longer channel number ("A1" is not "A10"). -1 for none and for "".
int FindStoredInput(const QStringList& items, const QString& input);

// True when an input record whose Output is inputOutput feeds the 0-based
// output.
bool FeedsOutput(const QString& inputOutput, int output);

// Makes source the input of the 0-based output, rowPoly being the polynomial
// the output's row has chosen. First every analog, digital and internal
// input that fed the output is freed (Output "O0"), its Poly becoming
// - "P1" when source is none or analog;
// - rowPoly when source is digital;
// - rowPoly for analog and digital inputs, and kept for internal ones, when
//   source is internal.
// Then source's input gets the output's name and rowPoly. A serial source
// changes nothing; a channel beyond its table links nothing.
void LinkOutputSource(LoggerConfig& cfg, int output, const OutputSource& source,
                      const QString& rowPoly);

// Every analog, digital and internal input feeding the 0-based output gets
// poly as its Poly. The output's own Poly is not touched.
void SetOutputPolynomial(LoggerConfig& cfg, int output, const QString& poly);

// A polynomial row is free for a sensor's polynomial while its four
// coefficients are all 0 (a NaN, standing for a coefficient not known, is
// not 0).
bool IsFreePolynomial(const Polynomial& poly);
// The 0-based first free row; none when every row is in use.
std::optional<int> FirstFreePolynomial(const std::array<Polynomial, kPolynomials>& polys);

// The catalogue entry whose polynomial a chosen source brings along: the one
// named by an analog or digital source's sensor. nullptr for other sources,
// for a source without sensor and for a name the catalogue does not hold.
const SensorDef* SourceSensor(const LoggerConfig& cfg, const OutputSource& source);

} // namespace corvina
