// What counts as an unsaved change, and when the document takes its saved
// state: after new, open and save, never after a failed save or open.
#include "activity.h"
#include "documentfixture.h"
#include "savedstate.h"
#include "tessarsetupdoc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace corvina {
namespace {

struct ChangeCase {
    const char* name;
    std::function<void(LoggerConfig&)> change;
    bool differs;
};

class SavedStateTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(SavedStateTest, OnlyWhatAFileCarriesCounts) {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    CSavedState saved;
    saved.Take(cfg);
    ASSERT_FALSE(saved.Differs(cfg));
    LoggerConfig changed = cfg;
    GetParam().change(changed);
    EXPECT_EQ(saved.Differs(changed), GetParam().differs);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SavedStateTest,
    testing::Values(
        ChangeCase{"Name", [](LoggerConfig& c) { c.System.Name = "Hut 4"; }, true},
        ChangeCase{"MeasInterval", [](LoggerConfig& c) { c.System.MeasInterval += 1; }, true},
        ChangeCase{"AnalogMeasure", [](LoggerConfig& c) { c.Analog[19].Measure ^= 1; }, true},
        ChangeCase{"PolynomialCoefficient", [](LoggerConfig& c) { c.Polys[15].A2 += 0.5f; }, true},
        ChangeCase{"SmsNumber", [](LoggerConfig& c) { c.SmsNumber[15] = "+49170"; }, true},
        ChangeCase{"ChangedBack",
                   [](LoggerConfig& c) {
                       const QString name = c.System.Name;
                       c.System.Name = "other";
                       c.System.Name = name;
                   },
                   false},
        // Read from the logger or belonging to this PC, never in a file.
        ChangeCase{"SerialNumber", [](LoggerConfig& c) { c.System.SN = "12AB34"; }, false},
        ChangeCase{"LoggerClock", [](LoggerConfig& c) { c.System.TimeHour = "11"; }, false},
        ChangeCase{"PortTable", [](LoggerConfig& c) { c.PortPresence[7] = 1; }, false},
        // A text a file cannot hold is a change that must not pass unnoticed.
        ChangeCase{"Unwritable", [](LoggerConfig& c) { c.System.Name = QString(QChar(0x20AC)); },
                   true}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(SavedState, DiffersBeforeAnythingWasTakenOrWhenTheTakenStateWasUnwritable) {
    LoggerConfig cfg;
    CSavedState saved;
    EXPECT_TRUE(saved.Differs(cfg));
    cfg.System.Name = QString(QChar(0x20AC));
    saved.Take(cfg);
    EXPECT_TRUE(saved.Differs(cfg));
    cfg.System.Name = "ok";
    EXPECT_TRUE(saved.Differs(cfg));
    saved.Take(cfg);
    EXPECT_FALSE(saved.Differs(cfg));
}

class DocumentModifiedTest : public test::DocumentFixture {};

TEST_F(DocumentModifiedTest, NewOpenAndSaveTakeTheSavedState) {
    EXPECT_FALSE(doc_.IsModified());
    cfg_.System.Name = "Hut 4";
    EXPECT_TRUE(doc_.IsModified());
    ASSERT_TRUE(doc_.OnSaveDocument(Path("hut.txt")));
    EXPECT_FALSE(doc_.IsModified());

    cfg_.System.LogInterval = 1234;
    EXPECT_TRUE(doc_.IsModified());
    ASSERT_TRUE(doc_.OnNewDocument());
    EXPECT_FALSE(doc_.IsModified());

    // A file that names one field: the model as opened is the saved state.
    cfg_.System.Name = "unsaved";
    QFile f(Path("name.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name Only\r\n");
    f.close();
    ASSERT_TRUE(doc_.OnOpenDocument(Path("name.txt")));
    EXPECT_FALSE(doc_.IsModified());
}

TEST_F(DocumentModifiedTest, FailedSaveOrOpenKeepsTheChangeUnsaved) {
    cfg_.System.Name = "Hut 4";
    EXPECT_FALSE(doc_.OnSaveDocument(dir_.filePath("missing/folder/hut.txt")));
    EXPECT_TRUE(doc_.IsModified());
    EXPECT_FALSE(doc_.OnOpenDocument(Path("missing.txt")));
    EXPECT_TRUE(doc_.IsModified());
    // Refused while a retrieve works on the model.
    ActivityFlags = kActivityRetrieve;
    EXPECT_FALSE(doc_.OnSaveDocument(Path("hut.txt")));
    EXPECT_TRUE(doc_.IsModified());
    EXPECT_FALSE(doc_.OnNewDocument());
    EXPECT_TRUE(doc_.IsModified());
}

} // namespace
} // namespace corvina
