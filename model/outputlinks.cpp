/*
 * Builds the list of values an output channel may take, and rewrites the input records' Output and
 * Poly when an output's source or polynomial changes. OutputSources fixes the list order,
 * OutputInputItems turns it into the texts an output's Input stores, and FindStoredInput maps a
 * stored text back to a list position. LinkOutputSource and SetOutputPolynomial find an output's
 * inputs through FeedsOutput, which compares each record's Output with the output's O-name, so the
 * link exists only in those input records.
 */
#include "outputlinks.h"

#include "sensorcatalogue.h"

namespace corvina {

namespace {

// Only the rows the analog and digital forms show can feed an output.
constexpr int kListedAnalog[] = {1, 2, 3, 4, 9, 10, 11, 12};
// DIN1-4 and IIN1-16 are offered; internal entries 17-32 never are, though 17-19 have aliases.
constexpr int kListedDigital = 4;
constexpr int kListedInternal = 16;

// Appends the values that follow the driver's own entry in the logger's
// driver list. The list ends at the first Id 0.
void AppendDriverValues(const LoggerConfig& cfg, int channel, const QString& driver,
                        std::vector<OutputSource>& sources) {
    const auto& d = cfg.Drivers;
    // The scan starts at entry 1 and never matches the table's last entry. Example: a name match
    // at 3, Kind 0 at 4 and 5, Kind 1 at 6: two values are appended and the scan resumes at 7.
    int i = 1;
    while (i < kSerialDrivers - 1 && d[size_t(i)].Id != 0) {
        if (d[size_t(i)].Name != driver) {
            ++i;
            continue;
        }
        int j = i + 1;
        // A later entry with the same driver name matches again, and its values are appended as
        // well.
        for (; j < kSerialDrivers && d[size_t(j)].Kind == 0 && d[size_t(j)].Id != 0; ++j)
            sources.push_back({OutputSourceKind::Serial, channel, d[size_t(j)].Name});
        // The entry that ended the values is not compared; past the list's
        // end there is nothing to scan.
        if (j >= kSerialDrivers || d[size_t(j)].Id == 0)
            break;
        i = j + 1;
    }
}

template <class Table>
void SetLink(Table& table, int channel, const QString& output, const QString& poly) {
    // Channels are 1-based; 0 or a number past the table leaves every record as it was.
    if (channel < 1 || channel > int(table.size()))
        return;
    table[size_t(channel - 1)].Output = output;
    table[size_t(channel - 1)].Poly = poly;
}

} // namespace

QString OutputName(int output) {
    // 0-based in, 1-based out: output 4 gives "O5".
    return QStringLiteral("O%1").arg(output + 1);
}

QString PolynomialName(int poly) {
    return QStringLiteral("P%1").arg(poly + 1);
}

QString OutputSourceText(const OutputSource& source) {
    char letter = 0;
    switch (source.kind) {
    case OutputSourceKind::None:
        return QStringLiteral("0");
    case OutputSourceKind::Analog:
        letter = 'A';
        break;
    case OutputSourceKind::Digital:
        letter = 'D';
        break;
    case OutputSourceKind::Internal:
        letter = 'I';
        break;
    case OutputSourceKind::Serial:
        // A driver's value always carries its name, even an empty one.
        return QStringLiteral("S%1_").arg(source.channel) + source.name;
    }
    // The "_name" part is added only when a name is set, so an unnamed AIN3 is "A3".
    QString s = QLatin1Char(letter) + QString::number(source.channel);
    if (!source.name.isEmpty())
        s += u'_' + source.name;
    return s;
}

std::vector<OutputSource> OutputSources(const LoggerConfig& cfg) {
    // The None entry always comes first, so position 0 is "0" even when nothing is measured.
    std::vector<OutputSource> sources{OutputSource{}};
    for (int n : kListedAnalog) {
        const AnalogInput& a = cfg.Analog[size_t(n - 1)];
        if (a.Measure != 0)
            sources.push_back({OutputSourceKind::Analog, n, a.Sensor});
    }
    for (int n = 1; n <= kListedDigital; ++n) {
        const DigitalInput& d = cfg.Digital[size_t(n - 1)];
        if (d.Measure != 0)
            sources.push_back({OutputSourceKind::Digital, n, d.Sensor});
    }
    // Internal quantities are listed whether or not anything uses them; an empty alias gives just
    // "I5".
    for (int n = 1; n <= kListedInternal; ++n)
        sources.push_back({OutputSourceKind::Internal, n, cfg.Internal[size_t(n - 1)].Alias});
    for (int n = 1; n <= kSerialInputsUsed; ++n) {
        const QString& driver = cfg.Serial[size_t(n - 1)].Driver;
        if (!driver.isEmpty() && driver != u"NONE")
            AppendDriverValues(cfg, n, driver, sources);
    }
    return sources;
}

QStringList OutputInputItems(const LoggerConfig& cfg) {
    QStringList items;
    for (const OutputSource& source : OutputSources(cfg))
        items << OutputSourceText(source);
    return items;
}

int FindStoredInput(const QStringList& items, const QString& input) {
    if (input.isEmpty() || items.isEmpty())
        return -1;
    // A trailing digit marks a channel number: "A1" must not match "A10_WS", but it matches
    // "A1_WS", and "A" matches "A10".
    const bool endsInDigit = input.back().isDigit();
    auto matches = [&](const QString& item) {
        if (!item.startsWith(input, Qt::CaseInsensitive))
            return false;
        return !(endsInDigit && item.size() > input.size() && item[input.size()].isDigit());
    };
    // The None item is tried only after every other item fails, so a match elsewhere wins.
    for (qsizetype i = 1; i < items.size(); ++i)
        if (matches(items[i]))
            return int(i);
    return matches(items[0]) ? 0 : -1;
}

bool FeedsOutput(const QString& inputOutput, int output) {
    return inputOutput == OutputName(output);
}

void LinkOutputSource(LoggerConfig& cfg, int output, const OutputSource& source,
                      const QString& rowPoly) {
    const QString name = OutputName(output);
    const QString first = PolynomialName(0);
    // Every record naming this output is freed, however many there are.
    auto unlink = [&](const QString& poly, bool keepInternalPoly) {
        auto free = [&](auto& input, bool keepPoly) {
            if (!FeedsOutput(input.Output, output))
                return;
            input.Output = kNoOutput;
            if (!keepPoly)
                input.Poly = poly;
        };
        for (auto& a : cfg.Analog)
            free(a, false);
        for (auto& d : cfg.Digital)
            free(d, false);
        for (auto& i : cfg.Internal)
            free(i, keepInternalPoly);
    };
    // unlink runs before SetLink, so a source that already fed this output is freed and then
    // relinked; a source that fed another output is moved, and that output loses it.
    switch (source.kind) {
    case OutputSourceKind::None:
        unlink(first, false);
        break;
    case OutputSourceKind::Analog:
        unlink(first, false);
        SetLink(cfg.Analog, source.channel, name, rowPoly);
        break;
    case OutputSourceKind::Digital:
        unlink(rowPoly, false);
        SetLink(cfg.Digital, source.channel, name, rowPoly);
        break;
    case OutputSourceKind::Internal:
        unlink(rowPoly, true);
        SetLink(cfg.Internal, source.channel, name, rowPoly);
        break;
    // Serial values have no Output member to hold a link, so any input that fed this output keeps
    // feeding it.
    case OutputSourceKind::Serial:
        break;
    }
}

void SetOutputPolynomial(LoggerConfig& cfg, int output, const QString& poly) {
    // Inputs of other outputs are untouched; when no input feeds the output, nothing changes.
    auto follow = [&](auto& table) {
        for (auto& input : table)
            if (FeedsOutput(input.Output, output))
                input.Poly = poly;
    };
    follow(cfg.Analog);
    follow(cfg.Digital);
    follow(cfg.Internal);
}

bool IsFreePolynomial(const Polynomial& poly) {
    // Exact comparison with 0.0f; -0.0f compares equal, so it counts as 0 too.
    return poly.A0 == 0.0f && poly.A1 == 0.0f && poly.A2 == 0.0f && poly.A3 == 0.0f;
}

std::optional<int> FirstFreePolynomial(const std::array<Polynomial, kPolynomials>& polys) {
    // The lowest free row wins; P1 is not free once ResetToDefaults has set its A1 to 1.
    for (int p = 0; p < kPolynomials; ++p)
        if (IsFreePolynomial(polys[size_t(p)]))
            return p;
    return std::nullopt;
}

const SensorDef* SourceSensor(const LoggerConfig& cfg, const OutputSource& source) {
    // Only analog and digital names are sensor names; an internal name is an alias, and a serial
    // one is a driver's value.
    if (source.kind != OutputSourceKind::Analog && source.kind != OutputSourceKind::Digital)
        return nullptr;
    return FindSensor(cfg, source.name);
}

} // namespace corvina
