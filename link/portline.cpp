/*
 * Keeps one process-wide table from device name to offered line factory, guarded by a single
 * mutex, so offers and lookups from any thread see it whole.
 */
#include "portline.h"

#include <QHash>

#include <mutex>

namespace corvina::detail {

namespace {

std::mutex& OffersMutex() {
    static std::mutex mutex;
    return mutex;
}

QHash<QString, PortLineFactory>& Offers() {
    static QHash<QString, PortLineFactory> offers;
    return offers;
}

} // namespace

void OfferPortLine(const QString& device, PortLineFactory factory) {
    std::lock_guard lock(OffersMutex());
    if (factory)
        Offers().insert(device, std::move(factory));
    else
        Offers().remove(device);
}

PortLineFactory OfferedPortLine(const QString& device) {
    std::lock_guard lock(OffersMutex());
    // value() gives an empty function for a name nobody offered, and an empty function tests false
    // for the caller.
    return Offers().value(device);
}

} // namespace corvina::detail
