// Machine.cpp — the program-wide emulated PC and its power-on state.
#include "platform/Machine.h"

#include "platform/FrontEnd.h"
#include "platform/private/Devices.h"

Machine Pc;

namespace {

// Every device but the disk's drive table at power-on.
void ResetAllButDrives() {
    Pc.input = InputQueue{};
    Pc.keyboard = KeyboardState{};
    Pc.mouse = MouseDevice{};
    Pc.ioResult = 0;
    Pc.clockMs = 0;
    Pc.frontEnd = nullptr;
    Pc.consoleLog.clear();
    Pc.reportAfterGraphics = false;
    ResetVgaDevice();
    ResetTextDevice();
    ResetDiskState();
    ScreenChanged();
}

}  // namespace

void ResetMachine() {
    ResetAllButDrives();
    UseDefaultDrives();
}

void ResetMachineOnDrives(const std::vector<DriveConfig>& drives, int current) {
    ResetAllButDrives();
    UseDrives(drives, current);
}

void AttachFrontEnd(FrontEnd* frontEnd) {
    Pc.frontEnd = frontEnd;
}

void PointingDevicePresent(bool present) {
    Pc.mouse.driverPresent = present;
}

void RequestBreak() {
    Pc.keyboard.breakRequested = true;
}
