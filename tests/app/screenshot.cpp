// Draws the program's windows into PNG files for the README, offscreen and
// at the window's fixed first-run size, with a settings store of its own so
// that no remembered window or recent file of the user's changes a picture.
//
//   corvinasetup_screenshot OUT.png
//       the main window as a newcomer first sees it (COM1 and COM3 stand in
//       for the PC's ports)
//   corvinasetup_screenshot --forms DIR --port COMn FILE
//       FILE opened, every form drawn into DIR/<form>.png; the live form after
//       it has shown rows from the logger on COMn (the simulated logger)
//   corvinasetup_screenshot --size WxH --form NAME FILE OUT.png
//       FILE opened, the window W by H pixels, form NAME (analog ... modem)
//       drawn into OUT.png
#include "liveview.h"
#include "messagebox.h"
#include "tessarsetup.h"
#include "view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace corvina;

namespace {

constexpr const char* kFormNames[] = {"analog", "digital", "serial", "internal", "output",
                                      "ews",    "system",  "modem",  "live"};
// Rows the live form shows before it is drawn.
constexpr int kLiveRows = 8;

void Wait(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget* window, const QString& path) {
    if (window->grab().save(path))
        return true;
    std::fprintf(stderr, "corvinasetup_screenshot: cannot write %s\n", qPrintable(path));
    return false;
}

bool DrawForms(CTessarSetupApp& app, const QString& dir) {
    CMainFrame* frame = app.MainFrame();
    QDir().mkpath(dir);
    for (int n = 1; n <= 9; ++n) {
        frame->SwitchView(n);
        if (auto* live = qobject_cast<CLiveView*>(frame->GetActiveView())) {
            live->OnStart();
            QDeadlineTimer deadline(15000);
            while (live->Model()->rowCount() < kLiveRows && !deadline.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            if (live->Model()->rowCount() < kLiveRows) {
                std::fprintf(stderr, "corvinasetup_screenshot: the live form got %d rows\n",
                             live->Model()->rowCount());
                live->OnStop();
                return false;
            }
        }
        Wait(300);
        const bool saved =
            Save(frame, QDir(dir).filePath(QString::fromLatin1(kFormNames[n - 1]) + ".png"));
        if (auto* live = qobject_cast<CLiveView*>(frame->GetActiveView()))
            live->OnStop();
        if (!saved)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    // A message box would wait for a click nobody makes: say it and go on.
    bool failed = false;
    SetMessageHook([&failed](const MessageRecord& m) {
        std::fprintf(stderr, "corvinasetup_screenshot: message: %s\n", qPrintable(m.text));
        failed = true;
    });

    QStringList args = QApplication::arguments().mid(1);
    QString formsDir;
    QSize size;
    int form = 0;
    StartupOptions options;
    if (args.value(0) == u"--size") {
        const QStringList wh = args.value(1).split(u'x');
        size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
        for (int n = 1; n <= 8; ++n)
            if (args.value(3) == QString::fromLatin1(kFormNames[n - 1]))
                form = n;
        if (size.isEmpty() || args.value(2) != u"--form" || form == 0 || args.size() != 6) {
            std::fputs("usage: corvinasetup_screenshot --size WxH --form NAME FILE OUT.png\n",
                       stderr);
            return 2;
        }
        options.file = args.value(4);
        args = {args.value(5)};
    } else if (args.value(0) == u"--forms") {
        formsDir = args.value(1);
        if (args.value(2) != u"--port" || args.size() != 5) {
            std::fputs("usage: corvinasetup_screenshot OUT.png\n"
                       "       corvinasetup_screenshot --forms DIR --port COMn FILE\n",
                       stderr);
            return 2;
        }
        options.port = args.value(3);
        options.file = args.value(4);
    } else if (args.size() != 1) {
        return 2;
    }

    CTessarSetupApp theApp;
    const int simPort = options.port.mid(3).toInt();
    theApp.Document().SetPortProbe([simPort](int n) { return n == 1 || n == 3 || n == simPort; });
    if (!theApp.InitInstance(options))
        return 1;
    int rc = 1;
    QTimer::singleShot(500, [&] {
        if (form != 0) {
            theApp.MainFrame()->resize(size);
            theApp.MainFrame()->SwitchView(form);
            Wait(300);
            rc = Save(theApp.MainFrame(), args.value(0)) && !failed ? 0 : 1;
        } else if (formsDir.isEmpty())
            rc = Save(theApp.MainFrame(), args.value(0)) ? 0 : 1;
        else
            rc = DrawForms(theApp, formsDir) && !failed ? 0 : 1;
        app.quit();
    });
    QApplication::exec();
    SetMessageHook(nullptr);
    return rc;
}
