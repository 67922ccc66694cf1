// Draws the live form with rows and the live plot of the demo station, as
// `./run --demo` shows them, into two PNG files (docs/live-view.png and
// docs/live-plot.png through scripts/live-pictures); not a test.
//
// usage: corvinasetup_live_screenshot DEMO.txt VIEW.png PLOT.png
#include "configparser.h"
#include "liveplot.h"
#include "liveview.h"
#include "loggersim.h"
#include "mainfrm.h"
#include "tessarsetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace corvina;

int main(int argc, char** argv) {
    QTemporaryDir ports;
    qputenv("CORVINASETUP_PORTS", ports.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString demo = QString::fromLocal8Bit(argv[1]);
    QFile file(demo);
    if (!file.open(QIODevice::ReadOnly))
        return 2;

    // The simulated logger of the demo: the demo's outputs, a row a second
    // (the logger's clock counts seconds), values with some noise.
    LoggerSim sim;
    LoggerConfig logger = sim.Config();
    ParseConfigScript(logger, file.readAll());
    sim.SetConfig(logger);
    sim.SetLiveNoise(0.3);
    if (!sim.Start(97))
        return 1;
    sim.StartLive(1000);

    CTessarSetupApp theApp;
    if (!theApp.InitInstance({demo, QStringLiteral("COM97")}))
        return 1;
    CMainFrame* frame = theApp.MainFrame();
    frame->resize(1180, 640);
    frame->SwitchView(9);
    auto* live = qobject_cast<CLiveView*>(frame->GetActiveView());
    if (!live)
        return 1;
    QTest::mouseClick(live->Item<QPushButton>(IDC_LIVE_START), Qt::LeftButton);
    QElapsedTimer timer;
    timer.start();
    while (live->Model()->rowCount() < 40 && timer.elapsed() < 60000)
        QTest::qWait(100);
    live->FlushRows();
    live->RefreshState();
    QTest::qWait(200);
    const bool viewSaved = frame->grab().save(QString::fromLocal8Bit(argv[2]));

    live->OnPlot();
    CLivePlotWindow* plot = live->PlotWindow();
    plot->SetPlottedColumns({2, 3, 4, 5});
    plot->resize(900, 420);
    QTest::qWait(300);
    plot->Redraw();
    QTest::qWait(100);
    const bool plotSaved = plot->grab().save(QString::fromLocal8Bit(argv[3]));
    QTest::mouseClick(live->Item<QPushButton>(IDC_LIVE_STOP), Qt::LeftButton);
    plot->close();
    frame->close();
    sim.Stop();
    return viewSaved && plotSaved && live->Model()->rowCount() >= 40 ? 0 : 1;
}
