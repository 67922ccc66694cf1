// corvinasetup-cli: the configuration tool's operations from a shell. Each
// command lives in its own unit and clidispatch finds it; this file sets up
// the Qt application the command runs in. The exit statuses are in
// exitcodes.h.
#include "clidispatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstring>
#include <memory>

namespace {

// While the offscreen platform starts, its remarks about the desktop session
// (no XDG_RUNTIME_DIR under a service account, for one) are no news to the
// user of a command that writes a file.
bool quietPlatformStart = false;

void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (quietPlatformStart && type == QtWarningMsg)
        return;
    corvina::CliMessageHandler(type, context, text);
}

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(HandleMessage);
    // The report's pages are laid out by Qt's text layout, which needs a GUI
    // application; it runs without a window on the offscreen platform.
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && std::strcmp(argv[1], "report") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        quietPlatformStart = true;
        app = std::make_unique<QGuiApplication>(argc, argv);
        quietPlatformStart = false;
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return corvina::RunCommandLine(app->arguments().mid(1));
}
