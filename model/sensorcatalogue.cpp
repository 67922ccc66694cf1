/*
 * Reads a catalogue of sensor definitions, one per semicolon-separated line, into the fixed slots
 * of cfg.Sensors, and answers lookups on the result. BuildSensorCatalogue has three entry points
 * that call each other in turn. With no path it searches for sensor.ini, then opens the file, then
 * reads the device line by line. Each usable line fills the next slot until the slots or the lines
 * run out. Slots after the last line keep whatever they held, so ClearSensorCatalogue is what
 * leaves them empty. FindSensor, SensorRangeIndex and SensorRangeValue read the filled entries.
 */
#include "sensorcatalogue.h"

#include "cnumbers.h"
#include "fieldcodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvina {

namespace {

// The catalogue's text of a range code: the range and "mV", except that it
// writes 635 where the logger's range is 625.
QString RangeTextInFile(int code) {
    // AnalogRangeOfCode's result is dereferenced unchecked, so code must be one it knows.
    // SensorRangeIndex only passes 1 to kAnalogRangeCodes.
    return code == 3 ? QStringLiteral("635mV") : *AnalogRangeOfCode(code) + QStringLiteral("mV");
}

// Every entry is padded or cut to this many fields, so FillEntry can index up to f[10] without
// checking the line's length.
constexpr int kMaxFields = 12;

QStringList SplitFields(const QString& line) {
    QStringList fields = line.split(QLatin1Char(';'));
    if (fields.size() > kMaxFields)
        fields.erase(fields.begin() + kMaxFields, fields.end());
    // A short line gets empty strings for its missing fields; fields beyond the twelfth are
    // dropped.
    while (fields.size() < kMaxFields)
        fields.append(QString());
    return fields;
}

// Clears every flag first, so an entry's channels are exactly the ones listed. "1,,3" sets
// Channels[0] and Channels[2], because the empty item is skipped. Numbers below 1 or above
// Channels' size are ignored.
void SetChannels(SensorDef& sensor, const QString& list) {
    sensor.Channels.fill(0);
    for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int64_t channel = LeadingInteger(item);
        if (channel >= 1 && channel <= int64_t(sensor.Channels.size()))
            sensor.Channels[size_t(channel - 1)] = 1;
    }
}

// Four consecutive fields from first: analog entries use fields 6-9, digital entries 3-6.
void SetCoefficients(SensorDef& sensor, const QStringList& fields, int first) {
    sensor.A0 = LeadingFloat(fields[first]);
    sensor.A1 = LeadingFloat(fields[first + 1]);
    sensor.A2 = LeadingFloat(fields[first + 2]);
    sensor.A3 = LeadingFloat(fields[first + 3]);
}

// Analog layout: name;analog;polarity;range;ratio;vect;A0;A1;A2;A3;channels. Digital layout:
// name;digital;type word;A0;A1;A2;A3;channels. Any other kind sets only Name and Kind.
void FillEntry(SensorDef& sensor, const QString& line) {
    const QStringList f = SplitFields(line);
    sensor.Name = f[0];
    sensor.Kind = f[1];
    if (sensor.Kind == QLatin1String("analog")) {
        sensor.Polarity = f[2];
        sensor.Range = f[3];
        // Only the exact word "yes" gives 1; "Yes" or an empty field gives 0.
        sensor.Ratio = f[4] == QLatin1String("yes") ? 1 : 0;
        sensor.Vect = f[5] == QLatin1String("yes") ? 1 : 0;
        SetCoefficients(sensor, f, 6);
        SetChannels(sensor, f[10]);
    } else if (sensor.Kind == QLatin1String("digital")) {
        // A type word that is not recognised leaves Type as it was.
        if (const DigitalTypeCode* type = DigitalTypeOfFileWord(f[2]))
            sensor.Type = QString::fromLatin1(type->type);
        SetCoefficients(sensor, f, 3);
        SetChannels(sensor, f[7]);
    }
}

} // namespace

void ClearSensorCatalogue(LoggerConfig& cfg) {
    for (SensorDef& s : cfg.Sensors) {
        s.Kind.clear();
        s.Name.clear();
        s.Polarity = QStringLiteral("BIP");
        s.Range = QStringLiteral("2500");
        s.Ratio = 0;
        s.A0 = s.A1 = s.A2 = s.A3 = 0.0f;
        s.Channels.fill(0);
    }
}

// Candidates in order: the current folder, the program's folder, then ../share/corvinasetup beside
// it. The last two are tried only when a QCoreApplication exists. When none is a file, the
// current-folder path is returned, so opening it fails and nothing is read.
QString FindSensorCatalogueFile() {
    const QString name = QStringLiteral("sensor.ini");
    QStringList candidates{QDir::current().filePath(name)};
    if (QCoreApplication::instance()) {
        const QDir appDir(QCoreApplication::applicationDirPath());
        candidates << appDir.filePath(name)
                   << appDir.filePath(QStringLiteral("../share/corvinasetup/") + name);
    }
    for (const QString& path : candidates) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return candidates.front();
}

void BuildSensorCatalogue(LoggerConfig& cfg) {
    BuildSensorCatalogue(cfg, FindSensorCatalogueFile());
}

void BuildSensorCatalogue(LoggerConfig& cfg, const QString& path) {
    QFile file(path);
    // A file that cannot be opened leaves cfg untouched.
    if (file.open(QIODevice::ReadOnly))
        BuildSensorCatalogue(cfg, file);
}

void BuildSensorCatalogue(LoggerConfig& cfg, QIODevice& in) {
    size_t next = 0;
    // next counts filled slots, so a catalogue longer than Sensors is cut off.
    while (next < cfg.Sensors.size() && !in.atEnd()) {
        QByteArray bytes = in.readLine();
        // Strips any run of trailing '\n' and '\r', so CRLF files read like LF ones.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString line = QString::fromLatin1(bytes);
        // A '#' anywhere skips the whole line, not only a leading one.
        if (line.size() < 5 || line.contains(QLatin1Char('#')))
            continue;
        FillEntry(cfg.Sensors[next++], line);
    }
}

const SensorDef* FindSensor(const LoggerConfig& cfg, const QString& name) {
    // An empty name never matches, so cleared, unnamed slots are never found. With duplicate
    // names, the first slot wins.
    if (name.isEmpty())
        return nullptr;
    for (const SensorDef& s : cfg.Sensors) {
        if (s.Name == name)
            return &s;
    }
    return nullptr;
}

std::optional<int> SensorRangeIndex(const SensorDef& sensor) {
    for (int code = 1; code <= kAnalogRangeCodes; ++code) {
        // Code 3 matches only "635mV", so an entry written "625mV" gets no index.
        if (sensor.Range == RangeTextInFile(code))
            return code - 1;
    }
    return std::nullopt;
}

std::optional<QString> SensorRangeValue(const SensorDef& sensor) {
    const std::optional<int> index = SensorRangeIndex(sensor);
    if (!index)
        return std::nullopt;
    // Maps back to the code (index + 1) and returns the logger's value for it. A "635mV" entry
    // therefore yields the 625 range.
    return AnalogRangeOfCode(*index + 1);
}

bool SensorIsUnipolar(const SensorDef& sensor) {
    // Only the exact lowercase "unipolar" counts.
    return sensor.Polarity == QLatin1String("unipolar");
}

} // namespace corvina
