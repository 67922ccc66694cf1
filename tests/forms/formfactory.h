// Each of the nine forms by its number, for tests that go over every form.
#pragma once

#include "analogview.h"
#include "digitalview.h"
#include "ewsview.h"
#include "formhost.h"
#include "internalview.h"
#include "liveview.h"
#include "modemview.h"
#include "outputview.h"
#include "serialview.h"
#include "systemview.h"

#include <memory>

namespace corvina::testing {

// Numbers 1 to 9 give the analog, digital, serial, internal, output, EWS, system, modem and live
// forms in that order. Any other number returns nullptr, so loops over forms must stay within 1 to
// 9.
inline std::unique_ptr<CView> MakeForm(int n, CFormHost* host) {
    switch (n) {
    case 1:
        return std::make_unique<CAnalogView>(host);
    case 2:
        return std::make_unique<CDigitalView>(host);
    case 3:
        return std::make_unique<CSerialView>(host);
    case 4:
        return std::make_unique<CInternalView>(host);
    case 5:
        return std::make_unique<COutputView>(host);
    case 6:
        return std::make_unique<CEwsView>(host);
    case 7:
        return std::make_unique<CSystemView>(host);
    case 8:
        return std::make_unique<CModemView>(host);
    case 9:
        return std::make_unique<CLiveView>(host);
    }
    return nullptr;
}

} // namespace corvina::testing
