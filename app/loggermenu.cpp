#include "loggermenu.h"

#include "linkpanel.h"
#include "mainfrm.h"

#include <QAction>

namespace corvina {

void ConnectLoggerMenu(CMainFrame& frame) {
    auto on = [&frame](int command, auto handler) {
        if (QAction* a = frame.CommandAction(command))
            QObject::connect(a, &QAction::triggered, &frame, handler);
    };
    // The link panel's own handlers where the visible form has one; the live
    // form has none and uses the link choice stored last.
    on(ID_LOGGER_SEND, [&frame] {
        if (auto* form = qobject_cast<CConfigFormView*>(frame.GetActiveView()))
            form->OnSend();
        else if (frame.StoreActiveView())
            frame.StartSendTask();
    });
    on(ID_LOGGER_RETRIEVE, [&frame] {
        if (auto* form = qobject_cast<CConfigFormView*>(frame.GetActiveView()))
            form->OnRetrieve();
        else if (frame.StoreActiveView())
            frame.StartRetrieveTask();
    });
    on(ID_LOGGER_SET_DEFAULT, [&frame] {
        if (frame.StoreActiveView())
            frame.StartDefaultTask();
    });
}

} // namespace corvina
