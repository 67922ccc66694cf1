// Logger > Check Clock and Logger > Set Clock, and the offset a retrieve
// measures, in the program against a simulated logger whose clock is 93.4 s
// behind this PC's: the System form shows the offset beside the logger's
// date, the status bar says it in words.
#include "activity.h"
#include "clockcommands.h"
#include "historyclock.h"
#include "linkpanel.h"
#include "programloggertest.h"
#include "simanswers.h"
#include "view.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>

#include <cmath>

namespace corvina {

namespace {
// Index of the System form for SwitchView, and the id of its label that shows the logger's clock
// offset.
constexpr int kSystemForm = 7;
constexpr int IDC_CLOCK_OFFSET = 1651;
} // namespace

// Each test starts the program on a fresh simulated logger and stops it afterwards; the clock
// commands run as logger activities, so ActivityFlags shows which kind is running and returns to 0
// when it ends.
class TestProgramClock : public ProgramLoggerTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { PrepareRun(); }
    void init() {
        QVERIFY(StartProgramOnTheLogger(SimFactoryConfig()));
        // Set after the program starts, so every test begins with the logger 93.4 s behind; a
        // negative offset means behind.
        m_sim->SetClockOffset(-93.4);
    }
    void cleanup() { StopProgram(); }

    void checkClockShowsTheOffsetOnTheSystemForm();
    void setClockSetsTheLoggersClock();
    void retrieveShowsTheOffset();
    void setClockIsRecordedInTheStationHistory();
    void refusedWhileAnotherTaskRuns();

private:
    CClockCommands* Clock() const { return m_fx->Frame()->findChild<CClockCommands*>(); }
    // Leaves the System form active as a side effect; a missing label yields "(no label)" so a
    // comparison fails with a readable value.
    QString OffsetLabel() const {
        m_fx->Frame()->SwitchView(kSystemForm);
        auto* form = static_cast<CView*>(m_fx->Frame()->GetActiveView());
        auto* label = form->Item<QLabel>(IDC_CLOCK_OFFSET);
        return label ? label->text() : QStringLiteral("(no label)");
    }
    // Logger time minus PC time in seconds: a logger at 10:00:00.000 while the PC reads
    // 10:01:33.400 gives -93.4.
    double TrueOffsetS() const {
        const qint64 pc = ProtocolEpochMs();
        return double(m_sim->Clock().toMSecsSinceEpoch() - pc) / 1000.0;
    }
};

void TestProgramClock::checkClockShowsTheOffsetOnTheSystemForm() {
    QSignalSpy reported(Clock(), &CClockCommands::clockReported);
    m_fx->Frame()->CommandAction(ID_LOGGER_CHECK_CLOCK)->trigger();
    // Checked right after trigger: Check Clock runs as a retrieve activity and claims it before
    // any answer arrives.
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivityRetrieve));
    QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, 20000);
    QCOMPARE(ActivityFlags.load(), 0u);
    const ClockOffset offset = theConfig.System.LoggerClock;
    QVERIFY(offset.valid);
    // The measured offset must lie within its own uncertainty plus 20 ms: with -93.38 ± 0.05, the
    // true offset must be between -93.45 and -93.31.
    QVERIFY2(std::abs(offset.offsetS - TrueOffsetS()) <= offset.uncertaintyS + 0.02,
             qPrintable(QString::number(offset.offsetS)));
    QVERIFY(offset.uncertaintyS <= 0.2);
    const QString text = reported.first().first().toString();
    // The words round to tenths, so measurement noise may land on either neighbour of 93.4.
    QVERIFY2(text.contains(QStringLiteral("93.4 s behind this PC")) ||
                 text.contains(QStringLiteral("93.3 s behind this PC")) ||
                 text.contains(QStringLiteral("93.5 s behind this PC")),
             qPrintable(text));
    QCOMPARE(m_fx->Frame()->statusBar()->currentMessage(), text);
    QCOMPARE(OffsetLabel(), ClockOffsetText(offset));
    QVERIFY(m_fx->messages.empty());
}

void TestProgramClock::setClockSetsTheLoggersClock() {
    QSignalSpy reported(Clock(), &CClockCommands::clockReported);
    m_fx->Frame()->CommandAction(ID_LOGGER_SET_CLOCK)->trigger();
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivitySend));
    QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, 30000);
    // After the set the logger's clock may differ from the PC's by at most half a second, and the
    // program's recorded offset agrees.
    QVERIFY2(std::abs(TrueOffsetS()) <= 0.5, qPrintable(QString::number(TrueOffsetS())));
    QVERIFY(std::abs(theConfig.System.LoggerClock.offsetS) <= 0.5);
    QVERIFY(reported.first().first().toString().startsWith(
        QStringLiteral("The logger's clock was set: ")));
    QCOMPARE(m_sim->SaveCount(), 0);
}

void TestProgramClock::retrieveShowsTheOffset() {
    // Same compressed pacing as the other tests' quick one: a retrieve reads the whole
    // configuration, so its pauses are shortened.
    m_fx->Frame()->TaskRunner().SetPacing({{2, 0, 20, 0, 0}, 2});
    auto* form = static_cast<CConfigFormView*>(m_fx->Frame()->GetActiveView());
    QTest::mouseClick(form->Item<QPushButton>(form->LinkIds().retrieve), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 30000);
    // Polled rather than checked once, since the offset may reach theConfig after the activity
    // flags clear.
    QTRY_VERIFY(theConfig.System.LoggerClock.valid);
    QVERIFY(std::abs(theConfig.System.LoggerClock.offsetS - TrueOffsetS()) <=
            theConfig.System.LoggerClock.uncertaintyS + 0.02);
    QVERIFY2(OffsetLabel().contains(QStringLiteral(" s behind this PC, \u00b1")),
             qPrintable(OffsetLabel()));
}

// A setting of the clock is a version of the logger that changes no file,
// and no drift is worked out across it.
void TestProgramClock::setClockIsRecordedInTheStationHistory() {
    // The retrieve records the first version, carrying the -93.4 s offset, before Set Clock
    // records the second.
    retrieveShowsTheOffset();
    const QString sn = theConfig.System.SN.trimmed();
    QVERIFY(!sn.isEmpty());
    QSignalSpy reported(Clock(), &CClockCommands::clockReported);
    m_fx->Frame()->CommandAction(ID_LOGGER_SET_CLOCK)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, 30000);
    QVERIFY(m_fx->messages.empty());

    CStationHistory history(DefaultHistoryRoot());
    QString error;
    QVERIFY2(history.Open(&error), qPrintable(error));
    const auto versions = history.Versions(sn, &error);
    QVERIFY2(versions && versions->size() == 2, qPrintable(error));
    // Versions come newest first: index 0 is the clock setting, index 1 the retrieve.
    QCOMPARE(versions->at(0).task, QStringLiteral("set clock"));
    QVERIFY(
        versions->at(0).subject.startsWith(QStringLiteral("Set clock on COM%1: ").arg(kSimPort)));
    QCOMPARE(history.FileAt(sn, versions->at(0).commitId, &error),
             history.FileAt(sn, versions->at(1).commitId, &error));
    const std::vector<VersionClock> clocks = VersionClocks(history, *versions);
    QVERIFY(clocks[0].offset && clocks[1].offset);
    QVERIFY(std::abs(clocks[0].offset->offsetS) <= 0.5);
    QVERIFY(std::abs(clocks[1].offset->offsetS + 93.4) <= 1.0);
    QString why;
    // No drift is worked out between the two versions, and the reason names the clock setting.
    QVERIFY(!DriftBetweenVersions(*versions, clocks, 0, 1, &why));
    QVERIFY2(why.contains(QStringLiteral("clock was set")), qPrintable(why));
}

void TestProgramClock::refusedWhileAnotherTaskRuns() {
    // Pretends the live view holds the link, so Set Clock is refused without starting and without
    // touching the flags.
    ActivityFlags.store(kActivityLive);
    m_fx->Frame()->CommandAction(ID_LOGGER_SET_CLOCK)->trigger();
    QVERIFY(!Clock()->IsRunning());
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivityLive));
    QVERIFY(!m_fx->Frame()->statusBar()->currentMessage().isEmpty());
    ActivityFlags.store(0);
    // The pause gives a wrongly started task time to reach the simulator before its commands are
    // checked.
    QTest::qWait(200);
    QVERIFY(m_sim->ReceivedCommands().isEmpty());
}

} // namespace corvina

QTEST_MAIN(corvina::TestProgramClock)
#include "tst_programclock.moc"
