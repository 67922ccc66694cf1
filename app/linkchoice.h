// The PC's link choice (port, bit rate, "Set System Time") kept in the
// per-user settings beside the recent-file list (section "Link"), so that the
// next run starts with the port this one used. The choice belongs to the PC,
// not to a configuration: New and Open keep it, and it never marks the
// document as changed.
#pragma once

class QSettings;

namespace corvina {

struct LinkSettings;

void SaveLinkChoice(QSettings& settings, const LinkSettings& link);

// Takes what SaveLinkChoice stored. A value that is missing or is no port
// name ("COM<n>"), no bit rate of the speed list or no flag leaves that part
// of link alone.
void RestoreLinkChoice(QSettings& settings, LinkSettings& link);

} // namespace corvina
