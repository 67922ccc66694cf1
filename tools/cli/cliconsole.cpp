/*
 * Opens configuration files and writes standard output for the commands, and reports logger tasks
 * on stderr through CConsoleTaskHost. The host draws a carriage-return progress figure only when
 * stderr is a terminal, and each error and the host's destruction first blank that figure so that
 * the next text starts on a clean line.
 */
#include "cliconsole.h"

#include "commandline.h"
#include "exitcodes.h"
#include "safewrite.h"
#include "tessarsetupdoc.h"

#include <cstdio>

#include <unistd.h>

namespace corvina {

bool OpenInput(CTessarSetupDoc& doc, const QString& path) {
    // The document is made new first, so the file is read into a fresh configuration.
    doc.OnNewDocument();
    QString error;
    LoadReport report;
    if (!doc.OnOpenDocument(path, &error, &report)) {
        Say(error);
        return false;
    }
    for (const QString& note : LoadNotes(report))
        Say(QStringLiteral("%1: %2").arg(path, note));
    return true;
}

int WriteToStandardOutput(const QByteArray& bytes) {
    // Flushing stdout first keeps text buffered by printf ahead of the bytes written straight to
    // the descriptor.
    std::fflush(stdout);
    QString reason;
    if (!WriteAllToDescriptor(STDOUT_FILENO, bytes, &reason)) {
        Say(QStringLiteral("Cannot write to standard output: %1").arg(reason));
        return kExitCantCreate;
    }
    return kExitOk;
}

CConsoleTaskHost::CConsoleTaskHost() : m_bTerminal(isatty(fileno(stderr)) == 1) {}

CConsoleTaskHost::~CConsoleTaskHost() {
    EndProgressLine();
}

void CConsoleTaskHost::SetProgress(int percent) {
    if (!m_bTerminal)
        return;
    // Each call overwrites the same line: 7 prints "  7%", four characters, which the five spaces
    // of EndProgressLine cover.
    std::fprintf(stderr, "\r%3d%%", percent);
    std::fflush(stderr);
    m_bProgressShown = true;
}

void CConsoleTaskHost::ShowError(const QString& caption, const QString& text) {
    EndProgressLine();
    // A no-response error is printed as a list even when it is one line; other texts are printed
    // as a list only when they hold a newline.
    const bool list = caption == QLatin1String(kNoResponseCaption);
    if (!list && !text.contains(QLatin1Char('\n'))) {
        Say(caption + QStringLiteral(": ") + text);
        return;
    }
    Say(caption + QLatin1Char(':'));
    for (const QString& line : text.split(QLatin1Char('\n')))
        std::fprintf(stderr, "  %s\n", qPrintable(line));
}

void CConsoleTaskHost::EndProgressLine() {
    if (m_bProgressShown)
        std::fputs("\r     \r", stderr);
    m_bProgressShown = false;
}

} // namespace corvina
