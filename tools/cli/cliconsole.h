// What the tool's commands share on the console: opening a configuration
// file as the program does, writing OUT "-" to standard output, and the
// logger tasks' host that reports on standard error.
#pragma once

#include "loggerjob.h"

#include <QByteArray>
#include <QString>

namespace corvina {

class CTessarSetupDoc;

// Opens a configuration file into a new configuration as the program does;
// what was unusual about the file goes to stderr. False after a message
// when the file could not be opened.
bool OpenInput(CTessarSetupDoc& doc, const QString& path);

// OUT "-": the bytes go to standard output, all of them (kExitOk) or a
// message and kExitCantCreate.
int WriteToStandardOutput(const QByteArray& bytes);

// The logger tasks' messages go to stderr, a list one item a line; the
// progress shows as a percentage when stderr is a terminal.
class CConsoleTaskHost : public CJobHost {
public:
    CConsoleTaskHost();
    ~CConsoleTaskHost() override;

    void SetProgress(int percent) override;
    void ShowError(const QString& caption, const QString& text) override;

private:
    void EndProgressLine();

    bool m_bTerminal;
    bool m_bProgressShown = false;
};

} // namespace corvina
