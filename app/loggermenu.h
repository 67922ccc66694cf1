// Send, Retrieve and Set Default Config in the Logger menu, with keys, so that
// a keyboard user reaches them without tabbing through a form. They do what
// the link panel's buttons and the system form's button do: store the visible
// form (a refused value stops them), then ask for the task.
#pragma once

namespace corvina {

class CMainFrame;

enum LoggerMenuCommand : int {
    ID_LOGGER_SEND = 32811,
    ID_LOGGER_RETRIEVE = 32812,
    ID_LOGGER_SET_DEFAULT = 32813,
};

void ConnectLoggerMenu(CMainFrame& frame);

} // namespace corvina
