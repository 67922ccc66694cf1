#include "tessarsetup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Wayland compositors and docks match the window to its menu entry (and
    // icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvinasetup.CorvinaSetup"));
    corvina::StartupOptions options;
    QString error;
    if (!corvina::ParseStartupArguments(QApplication::arguments(), &options, &error)) {
        std::fprintf(stderr, "corvinasetup: %s\n", qPrintable(error));
        return 2;
    }
    corvina::CTessarSetupApp theApp;
    if (!theApp.InitInstance(options))
        return 1;
    return QApplication::exec();
}
