// A temporary station history, and the git command line as a reader that
// does not share our code. HOME, XDG_CONFIG_HOME and GIT_CONFIG_GLOBAL lead
// to a folder of the test's own, so the user's git identity never takes part.
#pragma once

#include "stationhistory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace corvina::test {

// Before anything reads the environment (libgit2 keeps its search paths).
struct PrivateGitHome {
    PrivateGitHome() {
        QDir().mkpath(dir.filePath("config"));
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qputenv("GIT_CONFIG_GLOBAL", QFile::encodeName(dir.filePath(".gitconfig")));
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
    }
    // The global git configuration: name and email, or none when empty.
    void SetIdentity(const QString& name, const QString& email) {
        QFile file(dir.filePath(".gitconfig"));
        if (name.isEmpty()) {
            file.remove();
            return;
        }
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("[user]\n\tname = %1\n\temail = %2\n").arg(name, email).toUtf8());
    }
    QTemporaryDir dir;
};

inline PrivateGitHome& GitHome() {
    static PrivateGitHome home;
    return home;
}

// Runs git in folder; its standard output, empty and a failure when it fails.
inline QByteArray Git(const QString& folder, const QStringList& args, int* exitCode = nullptr) {
    QProcess git;
    git.start(QStringLiteral("git"), QStringList{"-C", folder} + args);
    EXPECT_TRUE(git.waitForFinished(60000));
    if (exitCode)
        *exitCode = git.exitCode();
    else
        EXPECT_EQ(git.exitCode(), 0) << "git " << qPrintable(args.join(' ')) << ": "
                                     << git.readAllStandardError().constData();
    return git.readAllStandardOutput();
}

// A configuration script with the given Name line, as a retrieve writes it.
inline QByteArray Script(const QByteArray& name, const QByteArray& pin = {}) {
    return "EWS 0\r\nSaveConfig\r\nName " + name + "\r\nModemPIN " + pin +
           "\r\nMeasInterval 10\r\n";
}

inline HistoryRecord Version(const QString& sn, const QByteArray& script, const QDateTime& when,
                             const QString& subject = QStringLiteral("Retrieve from COM7")) {
    HistoryRecord r;
    r.serialNumber = sn;
    r.script = script;
    r.when = when;
    r.subject = subject;
    r.trailers = {{"Task", "retrieve"}, {"Port", "COM7"}, {"Result", "read"}};
    return r;
}

inline QDateTime Day(int day, int hour = 9) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, 0), QTimeZone(2 * 3600));
}

inline const HistoryAuthor kTess{QStringLiteral("Tess Tech"), QStringLiteral("tess@example.org")};

} // namespace corvina::test
