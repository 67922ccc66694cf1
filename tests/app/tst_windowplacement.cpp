// The main window opens as the last run left it: size, position and toolbar
// position come back from the per-user settings; settings that cannot be read
// leave the window as a first run has it.
#include "apptestfixture.h"
#include "shellresources.h"

#include <QApplication>
#include <QSettings>
#include <QToolBar>

using namespace corvina;

namespace {

// A second run in the fixture's settings folder.
bool Restart(AppFixture& fx) {
    // The old application is destroyed before the new one is built, so the two never exist at once
    // and the second run starts from whatever the first left in the settings folder.
    fx.app.reset();
    fx.app = std::make_unique<CTessarSetupApp>();
    // The fresh application gets a port probe again; it answers from the fixture's port set,
    // captured by reference, so the fixture must outlive the application.
    fx.app->Document().SetPortProbe([&fx](int n) { return fx.ports.count(n) > 0; });
    return fx.Start();
}

// The unreadable-settings test writes straight into this store, so it must name the same
// user-scope store the application reads its window placement from.
QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QStringLiteral("Local AppWizard-Generated Applications"),
                     LoadShellResources().appName);
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without this, closing the main window would end the application, and Restart could not open
    // the next run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void placementComesBackNextRun();
    void cancelledCloseKeepsTheLastPlacement();
    void unreadableSettingsGiveTheFirstRunsWindow_data();
    void unreadableSettingsGiveTheFirstRunsWindow();
};

void TestWindowPlacement::placementComesBackNextRun() {
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    // Geometry and toolbar area are moved away from a first run's, so the comparison after Restart
    // shows they were restored rather than defaulted. The geometry is read back instead of taken
    // from the literal, since the window system may adjust what was asked for.
    f->setGeometry(40, 50, 700, 450);
    f->addToolBar(Qt::LeftToolBarArea, f->ToolBar());
    const QRect placed = f->geometry();
    QVERIFY(f->close());

    QVERIFY(Restart(fx));
    f = fx.Frame();
    QCOMPARE(f->geometry(), placed);
    QCOMPARE(f->toolBarArea(f->ToolBar()), Qt::LeftToolBarArea);
    QVERIFY(f->ToolBar()->isVisible());
}

// Only a close that goes through keeps the window's placement.
void TestWindowPlacement::cancelledCloseKeepsTheLastPlacement() {
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    f->setGeometry(40, 50, 700, 450);
    const QRect kept = f->geometry();
    QVERIFY(f->close());

    QVERIFY(Restart(fx));
    f = fx.Frame();
    f->setGeometry(60, 70, 500, 400);
    // A changed name leaves unsaved work, so close asks one question, and the queued Cancel
    // answers it.
    theConfig.System.Name = QStringLiteral("changed"); // unsaved: Close asks
    fx.answers.push_back(QMessageBox::Cancel);
    QVERIFY(!f->close());
    QCOMPARE(fx.questions.size(), size_t(1));

    // The third run must show the first close's placement, not the 60, 70, 500, 400 set before the
    // cancelled close.
    QVERIFY(Restart(fx));
    QCOMPARE(fx.Frame()->geometry(), kept);
}

void TestWindowPlacement::unreadableSettingsGiveTheFirstRunsWindow_data() {
    QTest::addColumn<QVariant>("geometry");
    QTest::addColumn<QVariant>("state");
    // Each row pairs a geometry and a state that cannot be restored: bytes in the wrong form,
    // plain text, and the same kind of bytes cut short.
    QTest::addRow("garbage") << QVariant(QByteArray("\x01\xd9\xd0\xcb garbage", 12))
                             << QVariant(QByteArray("\x00\x00\x00\xff", 4));
    QTest::addRow("text") << QVariant(QStringLiteral("1024x600"))
                          << QVariant(QStringLiteral("top"));
    QTest::addRow("cut short") << QVariant(QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6))
                               << QVariant(QByteArray("\x00\x00\x00\xff\x00\x00\x00", 7));
}

void TestWindowPlacement::unreadableSettingsGiveTheFirstRunsWindow() {
    QFETCH(QVariant, geometry);
    QFETCH(QVariant, state);
    AppFixture fx;
    QVERIFY(fx.Start());
    const QSize firstRun = fx.Frame()->size();
    // The application is gone before the store is written, so no running instance holds the window
    // while the values are changed.
    fx.app.reset();
    {
        QSettings settings = Store();
        settings.setValue(QStringLiteral("Window/Geometry"), geometry);
        settings.setValue(QStringLiteral("Window/State"), state);
    }
    QVERIFY(Restart(fx));
    CMainFrame* f = fx.Frame();
    // Only the size is compared, because a first run's position is left to the window system.
    QCOMPARE(f->size(), firstRun);
    QCOMPARE(f->toolBarArea(f->ToolBar()), Qt::TopToolBarArea);
    QVERIFY(f->ToolBar()->isVisible());
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
