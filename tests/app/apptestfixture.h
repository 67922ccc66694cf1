// Starts the application as the program does, with a private settings store,
// no sensor catalogue, COM1, COM3 and COM10 present, message boxes recorded
// and questions answered from a queue of answers. Backups and session logs go
// below the fixture's folder ($XDG_DATA_HOME and $XDG_STATE_HOME). A question the test gave no
// answer for is answered as a closed box would be: Cancel, or No.
#pragma once

#include "activity.h"
#include "messagebox.h"
#include "tessarsetup.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>
#include <set>
#include <vector>

namespace corvina {

class AppFixture {
public:
    // realProbe: the program's own port probe instead of the ports set below.
    explicit AppFixture(bool realProbe = false) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
        qputenv("XDG_STATE_HOME", dir.filePath("state").toLocal8Bit());
        QDir::setCurrent(dir.path()); // no sensor.ini here
        SetMessageHook([this](const MessageRecord& m) { messages.push_back(m); });
        SetQuestionHook([this](const QuestionRecord& q) {
            questions.push_back(q);
            if (!answers.empty()) {
                const QMessageBox::StandardButton answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return q.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
        });
        ActivityFlags = 0;
        theConfig = LoggerConfig{};
        app = std::make_unique<CTessarSetupApp>();
        if (!realProbe)
            app->Document().SetPortProbe([this](int n) { return ports.count(n) > 0; });
    }
    ~AppFixture() {
        app.reset();
        SetMessageHook(nullptr);
        SetQuestionHook(nullptr);
        ActivityFlags = 0;
    }
    bool Start(const StartupOptions& options = {}) {
        if (!app->InitInstance(options))
            return false;
        return QTest::qWaitForWindowExposed(Frame());
    }
    CMainFrame* Frame() const { return app->MainFrame(); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::set<int> ports{1, 3, 10};
    std::vector<MessageRecord> messages;
    std::vector<QuestionRecord> questions;
    std::deque<QMessageBox::StandardButton> answers;
    std::unique_ptr<CTessarSetupApp> app;
};

} // namespace corvina
