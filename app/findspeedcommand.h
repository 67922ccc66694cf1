// Logger > Find Logger Speed: tries the link panel's bit rates with the
// service-mode handshake alone (FindLoggerSpeed) on a worker thread, holding
// the port's lease, and offers to select the bit rate that answered. Refused
// with the reason in the status bar while another task runs.
#pragma once

namespace corvina {

class CMainFrame;

// Connects the menu entry of frame.
void ConnectFindSpeed(CMainFrame& frame);

} // namespace corvina
