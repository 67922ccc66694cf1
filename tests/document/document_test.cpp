#include "activity.h"
#include "configparser.h"
#include "configscript.h"
#include "documentfixture.h"
#include "newconfiguration.h"
#include "tessarsetupdoc.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvina {
namespace {

// Every field of the configuration set away from its default. Two variants
// differ from each other in every field a script carries, so a round trip
// from one to the other shows a field that is lost on the way.
void FillEverything(LoggerConfig& c, int v = 1) {
    const bool one = v == 1;
    c.System.Name = QStringLiteral("Station %1").arg(v);
    c.System.MeasInterval = 60 + v;
    c.System.MeasDelay = 250 + v;
    c.System.LogInterval = 600 + v;
    c.System.RepInterval = 99990 + v;
    c.System.Vref = 2499.125f + float(v);
    c.System.Serial1 = one ? "9600" : "19200";
    c.System.Serial2 = one ? "38400" : "57600";
    c.System.DataFormat = one ? "CSV" : "3";
    c.System.RS485 = v % 2;
    c.System.RS485Address = QString::number(10 + v);
    c.System.EWS = v % 2;
    c.System.SetTime = 1;
    c.System.SN = "12340612";
    c.System.DisplaySize = "Large (1 line)";
    c.Modem.ModemInterval = 0.5f * float(v);
    c.Modem.ModemOnTimeHour = 20 + v;
    c.Modem.ModemOnTimeMinute = 50 + v;
    c.Modem.ModemOnDuration = 10 + v;
    c.Modem.ModemPIN = QStringLiteral("123%1").arg(v);
    c.Modem.APN = QStringLiteral("internet%1.example").arg(v);
    c.Modem.IP = QStringLiteral("192.0.2.%1").arg(v);
    c.Modem.EmailFrom = QStringLiteral("logger%1@example.org").arg(v);
    c.Modem.EmailTo = QStringLiteral("ops%1@example.org").arg(v);
    c.Modem.UserName = QStringLiteral("user%1").arg(v);
    c.Modem.Password = QStringLiteral("secret word %1").arg(v);
    c.Modem.TimeServer = QStringLiteral("pool%1.example").arg(v);
    c.Modem.TimeZone = -5 + v;
    c.Modem.ModemMode = one ? "FTP" : "EMAIL";
    c.Modem.SmsCenter = QStringLiteral("+4910%1").arg(v);
    c.Modem.IPConnect = QStringLiteral("198.51.100.%1").arg(v);
    c.Modem.IPConfig = QStringLiteral("198.51.100.%1").arg(10 + v);
    c.Modem.UserNameConfig = QStringLiteral("cfg%1").arg(v);
    c.Modem.PasswordConfig = QStringLiteral("cfgpw%1").arg(v);
    c.Modem.UserNameApn = QStringLiteral("apnuser%1").arg(v);
    c.Modem.PasswordApn = QStringLiteral("apnpw%1").arg(v);
    c.Link.PortName = "COM7";
    c.Link.PortSpeed = "9600";
    c.Link.SetSystemTime = 1;
    static const char* const kRanges[] = {"1250", "625", "312", "156", "78", "39", "19"};
    for (int i = 0; i < kAnalogInputs; ++i) {
        AnalogInput& a = c.Analog[size_t(i)];
        a.Measure = v % 2;
        a.Poly = QStringLiteral("P%1").arg((i + v) % 16 + 1);
        a.Output = QStringLiteral("O%1").arg(i + v);
        a.Sensor = "PT100";
        a.Vect = (i + v) % 2;
        a.Polarity = one ? "UNIP" : "BIP";
        a.Range = kRanges[(i + v) % 7];
        a.Ratio = v % 2;
    }
    for (int i = 0; i < kDigitalInputs; ++i) {
        DigitalInput& d = c.Digital[size_t(i)];
        d.Measure = v % 2;
        d.Type = (i + v) % 3 == 0 ? "FREQ" : (i + v) % 3 == 1 ? "COUNT" : "TIME";
        d.Poly = QStringLiteral("P%1").arg(16 - v);
        d.Output = QStringLiteral("O%1").arg(20 + i + v);
        d.Sensor = "Rain";
    }
    for (int i = 0; i < kInternalInputsUsed; ++i) {
        InternalInput& in = c.Internal[size_t(i)];
        in.Input1 = QStringLiteral("O%1").arg(i + v);
        in.Input2 = QStringLiteral("O%1").arg(30 + v);
        in.Poly = QStringLiteral("P%1").arg(1 + v);
        in.Output = QStringLiteral("O%1").arg(2 + v);
    }
    for (int i = 0; i < kSerialInputsUsed; ++i) {
        SerialInput& s = c.Serial[size_t(i)];
        s.Measure = v % 2;
        s.Com = one ? "COM2" : "COM1";
        s.Brate = one ? "4800" : "9600";
        s.Bits = one ? "7" : "8";
        s.Parity = one ? "Odd" : "Even";
        s.Stopb = one ? "2" : "1";
        s.Driver = QStringLiteral("WXT52%1").arg(v);
        s.Address = QString::number(i + v);
    }
    for (int i = 0; i < kOutputChannelsUsed; ++i) {
        OutputChannel& o = c.Outputs[size_t(i)];
        o.Input = (i + v) % 2 ? "S2_Speed" : "A3";
        o.Min = o.Max = o.Sdev = o.Vect = v % 2;
        o.Poly = QStringLiteral("P%1").arg(6 + v);
        o.Alias = QStringLiteral("Out %1 %2").arg(i).arg(v);
    }
    for (int i = 0; i < kEwsRules; ++i) {
        EwsRule& e = c.Ews[size_t(i)];
        e.Input = QStringLiteral("O%1").arg(1 + v);
        e.Type = one ? "MORE10M" : "LESS";
        e.LogInt = QString::number(60 * v);
        e.ModemInt = QString::number(v);
        e.Alarm = QString::number(12.5 * v);
        e.Units = one ? "mm" : "cm";
        for (int k = 0; k < 16; ++k)
            e.T[size_t(k)] = (i + k + v) % 2;
    }
    for (int i = 0; i < kPolynomials; ++i)
        c.Polys[size_t(i)] = {float(i) * 0.1f + float(v), -1.25f * float(v), 3e-7f * float(v),
                              12345.67f + float(v)};
    for (int i = 0; i < kSmsNumbers; ++i)
        c.SmsNumber[size_t(i)] = QStringLiteral("+49170%1%2").arg(v).arg(i);
}

// The fields of two scripts that are the same: "line: field", fields cut at
// ",". A channel line's number is not counted.
std::vector<std::string> SameFields(const QByteArray& a, const QByteArray& b) {
    const QList<QByteArray> linesA = a.split('\n'), linesB = b.split('\n');
    std::vector<std::string> same;
    for (qsizetype n = 0; n < qMin(linesA.size(), linesB.size()); ++n) {
        const QList<QByteArray> fieldsA = linesA[n].split(','), fieldsB = linesB[n].split(',');
        const qsizetype first = fieldsA.size() > 1 ? 1 : 0;
        for (qsizetype f = first; f < qMin(fieldsA.size(), fieldsB.size()); ++f)
            if (fieldsA[f] == fieldsB[f] && !fieldsA[f].isEmpty())
                same.push_back(std::to_string(n + 1) + ": " + fieldsA[f].trimmed().toStdString());
    }
    return same;
}

class DocumentTest : public test::DocumentFixture {};

TEST_F(DocumentTest, SaveNewOpenRestoresEveryCarriedField) {
    FillEverything(cfg_, 1);
    const QByteArray saved = EncodeConfigScript(cfg_).bytes;
    ASSERT_TRUE(doc_.OnSaveDocument(Path("station.txt")));
    EXPECT_EQ(doc_.GetTitle(), "station.txt");

    ASSERT_TRUE(doc_.OnNewDocument());
    EXPECT_EQ(doc_.GetTitle(), "Untitled");
    // New leaves some fields alone (SMS numbers, rule flags, EWS): the
    // configuration the file is opened into differs in every field, so a field
    // the reading loses cannot pass for one it restored.
    FillEverything(cfg_, 2);
    const std::vector<std::string> constant = {"1: EWS 0", "2: SaveConfig", "18: ModemNumber",
                                               "170: SaveConfig", "172: SaveConfig"};
    ASSERT_EQ(SameFields(EncodeConfigScript(cfg_).bytes, saved), constant);

    LoadReport report;
    ASSERT_TRUE(doc_.OnOpenDocument(Path("station.txt"), nullptr, &report));
    EXPECT_EQ(report.linesRead, 172);
    EXPECT_EQ(report.linesSkipped, 0);
    EXPECT_EQ(EncodeConfigScript(cfg_).bytes, saved);
}

TEST_F(DocumentTest, OpenChangesOnlyTheNamedFields) {
    Write(Path("name.txt"), "Name Only\r\n");
    LoggerConfig before = cfg_;
    ASSERT_TRUE(doc_.OnOpenDocument(Path("name.txt")));
    before.System.Name = "Only";
    EXPECT_EQ(EncodeConfigScript(cfg_).bytes, EncodeConfigScript(before).bytes);
}

// The reader drops 8-bit characters, so a save that would write one is
// refused (it would not come back); a file holding one opens without it.
TEST_F(DocumentTest, Latin1NameIsRefusedOnSaveAndDroppedOnReading) {
    cfg_.System.Name = QString::fromUtf8("Caf\u00e9");
    QString error;
    EXPECT_FALSE(doc_.OnSaveDocument(Path("latin1.txt"), &error));
    EXPECT_TRUE(error.contains("would be read as \"Caf\"")) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(Path("latin1.txt")));
    Write(Path("latin1.txt"), "Name Caf\xe9\r\n");
    ASSERT_TRUE(doc_.OnOpenDocument(Path("latin1.txt")));
    EXPECT_EQ(cfg_.System.Name, "Caf");
}

TEST_F(DocumentTest, RefusedSaveLeavesTheExistingFileAsItWas) {
    const QByteArray original = "Name Kept\r\n";
    Write(Path("kept.txt"), original);
    QString error;

    cfg_.Modem.IPConfig = QString(200, 'x');
    EXPECT_FALSE(doc_.OnSaveDocument(Path("kept.txt"), &error));
    EXPECT_TRUE(error.contains("IPConfig")) << error.toStdString();
    EXPECT_EQ(Read(Path("kept.txt")), original);

    cfg_.Modem.IPConfig.clear();
    for (uint32_t bit : {kActivityRetrieve, kActivitySend, kActivityReset}) {
        ActivityFlags = bit;
        EXPECT_FALSE(doc_.OnSaveDocument(Path("kept.txt"), &error)) << bit;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Read(Path("kept.txt")), original);
    }
    // The live view only listens: saving goes on.
    ActivityFlags = kActivityLive;
    EXPECT_TRUE(doc_.OnSaveDocument(Path("kept.txt")));
    EXPECT_EQ(Read(Path("kept.txt")).size(), EncodeConfigScript(cfg_).bytes.size());
}

TEST_F(DocumentTest, SaveIntoAMissingFolderFailsWithAMessage) {
    QString error;
    EXPECT_FALSE(doc_.OnSaveDocument(Path("no/such/dir/x.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(doc_.GetTitle(), "Untitled");
}

TEST_F(DocumentTest, NewIsRefusedWhileAnyTaskRuns) {
    cfg_.System.Name = "Kept";
    for (uint32_t bit : {kActivityRetrieve, kActivitySend, kActivityLive, kActivityReset}) {
        ActivityFlags = bit;
        EXPECT_FALSE(doc_.OnNewDocument()) << bit;
        EXPECT_EQ(cfg_.System.Name, "Kept");
    }
}

// Naming a file whose content was not read would let the next save overwrite
// it with a different configuration; the open is refused instead.
TEST_F(DocumentTest, OpenIsRefusedWhileTheLoggerIsBeingWorkedOn) {
    Write(Path("other.txt"), "Name Other\r\n");
    ASSERT_TRUE(doc_.OnSaveDocument(Path("mine.txt")));
    QString error;
    ActivityFlags = kActivitySend;
    EXPECT_FALSE(doc_.OnOpenDocument(Path("other.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(cfg_.System.Name, "");
    EXPECT_EQ(doc_.GetTitle(), "mine.txt");

    ActivityFlags = kActivityLive;
    EXPECT_TRUE(doc_.OnOpenDocument(Path("other.txt")));
    EXPECT_EQ(cfg_.System.Name, "Other");
}

TEST_F(DocumentTest, UnreadableFileChangesNothing) {
    cfg_.System.Name = "Kept";
    QString error;
    EXPECT_FALSE(doc_.OnOpenDocument(Path("absent.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(cfg_.System.Name, "Kept");
    EXPECT_EQ(doc_.GetTitle(), "Untitled");
}

TEST_F(DocumentTest, NewFillsThePortTableFromTheProbe) {
    doc_.SetPortProbe([](int n) { return n == 3 || n == 255 || n == 256; });
    ASSERT_TRUE(doc_.OnNewDocument());
    int present = 0;
    for (int32_t p : cfg_.PortPresence)
        present += p;
    EXPECT_EQ(present, 2);
    EXPECT_EQ(cfg_.PortPresence[3], 1);
    EXPECT_EQ(cfg_.PortPresence[255], 1);
}

TEST_F(DocumentTest, NewReadsTheSensorCatalogueFromTheWorkingDirectory) {
    Write(Path("sensor.ini"), "PT100;analog;unipolar;635mV;no;yes;0;1;0;0;1\r\n");
    ASSERT_TRUE(doc_.OnNewDocument());
    EXPECT_EQ(cfg_.Sensors[0].Name, "PT100");
}

// A file no configuration line can be read from must not become the
// document: its name would stay in the title and the next Save would
// overwrite it. Files that are configurations in any form still open.
TEST_F(DocumentTest, OpenRefusesAFileWithNoConfigurationLine) {
    ASSERT_TRUE(doc_.OnSaveDocument(Path("mine.txt")));
    cfg_.System.Name = "Kept";
    const struct {
        const char* file;
        QByteArray bytes;
    } refused[] = {
        {"picture.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20)},
        {"notes.txt", "Dear colleague,\r\nthe logger is fine.\r\n"},
        {"unix-notes.txt", "just some\nwords\n"},
    };
    for (const auto& r : refused) {
        Write(Path(r.file), r.bytes);
        QString error;
        EXPECT_FALSE(doc_.OnOpenDocument(Path(r.file), &error)) << r.file;
        EXPECT_TRUE(error.contains(r.file)) << error.toStdString();
        EXPECT_EQ(cfg_.System.Name, "Kept") << r.file;
        EXPECT_EQ(doc_.GetTitle(), "mine.txt") << r.file;
    }

    const struct {
        const char* file;
        QByteArray bytes;
        bool lf;
    } opened[] = {
        {"empty.txt", "", false},
        {"unix.txt", "MeasInterval 7\nName Unix\n", true},
        {"mixed.txt", "MeasInterval 7\r\nName Unix\n", false},
    };
    for (const auto& o : opened) {
        Write(Path(o.file), o.bytes);
        LoadReport report;
        EXPECT_TRUE(doc_.OnOpenDocument(Path(o.file), nullptr, &report)) << o.file;
        EXPECT_EQ(doc_.GetTitle(), o.file);
        EXPECT_EQ(report.lfLineEnds, o.lf) << o.file;
    }
    EXPECT_EQ(cfg_.System.MeasInterval, 7);
    // The mixed file's LF-only line is not read, and Open starts from a new
    // configuration: the name is the new document's.
    EXPECT_EQ(cfg_.System.Name, "");
}

TEST(LoadNotes, SayWhatWasUnusualAboutAFile) {
    EXPECT_EQ(LoadNotes(LoadReport{172, 0, 170, false, false}), QStringList());
    EXPECT_EQ(LoadNotes(LoadReport{2, 1, 2, false, false}),
              QStringList({"1 line of 128 characters or more was skipped."}));
    EXPECT_EQ(LoadNotes(LoadReport{2, 3, 2, true, false}),
              QStringList({"The file's lines end with LF only; they were read as CR LF.",
                           "3 lines of 128 characters or more were skipped."}));
}

// A new document starts from the defaults whatever the configuration held
// before; only what the logger said about itself and the alarm wiring stay.
TEST(NewDocumentDefaults, ClearEveryFieldOfAFilledConfiguration) {
    LoggerConfig fresh;
    ResetToDefaults(fresh);
    LoggerConfig filled;
    FillEverything(filled);
    ResetToDefaults(filled);

    // Kept on purpose: the early-warning switch, rule flags and SMS numbers.
    EXPECT_EQ(filled.System.EWS, 1);
    filled.System.EWS = fresh.System.EWS;
    filled.SmsNumber = fresh.SmsNumber;
    for (int i = 0; i < kEwsRules; ++i)
        filled.Ews[size_t(i)].T = fresh.Ews[size_t(i)].T;
    EXPECT_EQ(EncodeConfigScript(filled).bytes, EncodeConfigScript(fresh).bytes);

    // Fields no script carries.
    EXPECT_EQ(filled.System.SN, "");
    EXPECT_EQ(filled.System.SetTime, 0);
    EXPECT_EQ(filled.System.DisplaySize, fresh.System.DisplaySize);
    EXPECT_EQ(filled.Link.PortName, "");
    EXPECT_EQ(filled.Link.PortSpeed, fresh.Link.PortSpeed);
    EXPECT_EQ(filled.Link.SetSystemTime, 0);
    for (const AnalogInput& a : filled.Analog)
        EXPECT_EQ(a.Sensor, "");
    for (const DigitalInput& d : filled.Digital)
        EXPECT_EQ(d.Sensor, "");
}

// What File New and Open start from: the factory defaults for everything a
// file or a logger carries, the PC's own records kept, nothing else of the
// configuration before.
TEST(NewConfiguration, KeepsOnlyWhatThePcOwns) {
    LoggerConfig fresh;
    ResetToDefaults(fresh);
    LoggerConfig filled;
    FillEverything(filled);
    filled.Link.PortName = "COM4";
    filled.Link.PortSpeed = "9600";
    filled.Link.SetSystemTime = 1;
    filled.System.DeviceModel = "Model X";
    filled.PortPresence[4] = 1;
    filled.Sensors[0].Name = "Wind";
    filled.System.SN = "SN-0742-1";
    filled.System.Version = "Version 2.41";
    filled.System.DateDay = "12";
    filled.Drivers[1] = {7, 1, "SDI12"};

    const LoggerConfig made = NewConfiguration(filled);
    // Nothing a file carries survives, not the alarm wiring nor SMS numbers.
    EXPECT_EQ(EncodeConfigScript(made).bytes, EncodeConfigScript(fresh).bytes);
    // The PC's choice, port table and catalogue stay.
    EXPECT_EQ(made.Link.PortName, "COM4");
    EXPECT_EQ(made.Link.PortSpeed, "9600");
    EXPECT_EQ(made.Link.SetSystemTime, 1);
    EXPECT_EQ(made.PortPresence[4], 1);
    EXPECT_EQ(made.Sensors[0].Name, "Wind");
    // What the logger said about itself goes.
    EXPECT_EQ(made.System.DeviceModel, "");
    EXPECT_EQ(made.System.SN, "");
    EXPECT_EQ(made.System.Version, "");
    EXPECT_EQ(made.System.DateDay, "");
    EXPECT_EQ(made.Drivers[1].Id, 0);

    // The first configuration of a run has the default bit rate.
    EXPECT_EQ(NewConfiguration(LoggerConfig{}).Link.PortSpeed, fresh.Link.PortSpeed);
}

struct LoadCase {
    const char* name;
    QByteArray file;
    int read;
    int skipped;
    const char* expectedName;
    bool lf = false; // read with LF line ends
};

class LoadConfigScriptTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadConfigScriptTest, ReadsWholeLinesOnly) {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    QByteArray bytes = GetParam().file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const LoadReport report = LoadConfigScript(cfg, buffer);
    EXPECT_EQ(report.linesRead, GetParam().read);
    EXPECT_EQ(report.linesSkipped, GetParam().skipped);
    EXPECT_EQ(cfg.System.Name, QString::fromLatin1(GetParam().expectedName));
    EXPECT_EQ(report.lfLineEnds, GetParam().lf);
}

const QByteArray kLongName = "Name " + QByteArray(121, 'x') + "\r\n";    // 128 bytes
const QByteArray kLongestName = "Name " + QByteArray(120, 'y') + "\r\n"; // 127 bytes
// With LF line ends the CR each line is given counts towards its 127 bytes.
const QByteArray kLongNameLf = "Name " + QByteArray(121, 'x') + "\n";    // 127 bytes
const QByteArray kLongestNameLf = "Name " + QByteArray(120, 'y') + "\n"; // 126 bytes
const std::string kYs(120, 'y');

const LoadCase kLoadCases[] = {
    {"Empty", "", 0, 0, ""},
    {"LastLineWithoutLineEnd", "Name A\r\nName B", 1, 0, "A"},
    {"LfOnlyReadAsCrLf", "Name A\nName B\n", 2, 0, "B", true},
    {"LfOnlyLastLineWithoutLineEnd", "Name A\nName B", 1, 0, "A", true},
    {"LfOnlyCrCountsTowardsTheLine", kLongNameLf + "Name C\n", 1, 1, "C", true},
    {"LfOnlyLongestLineFits", kLongestNameLf, 1, 0, kYs.c_str(), true},
    {"MixedReadAsItStands", "Name A\r\nName B\n", 2, 0, "A"},
    {"CrOnlyIsNoLine", "Name A\rName B\r", 0, 0, ""},
    {"OverlongLineSkippedWhole", kLongName + "MeasInterval 5\r\n", 1, 1, ""},
    {"OverlongLineDoesNotCutIntoTheNext", "Name A\r\n" + kLongName, 1, 1, "A"},
    {"LongestLineFits", kLongestName, 1, 0, kYs.c_str()},
    {"HugeLineWithoutLf", QByteArray(1 << 20, 'N'), 0, 0, ""},
    {"BinaryNoise", QByteArray("\x00\xff\r\n\x01Name Z\r\n", 13), 2, 0, "Z"},
};

INSTANTIATE_TEST_SUITE_P(Files, LoadConfigScriptTest, testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvina
