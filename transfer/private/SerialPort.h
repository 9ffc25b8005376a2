// SerialPort.h — the serial port as the transfer needs it: opened with a reason and advice when
// it cannot be, set to the HP 48's line (raw 8 bits, no parity, no flow control), and the UUCP
// lock in /var/lock that Kermit programs and terminals honour.
#pragma once

#include <string>

// Opens the port for reading and writing without waiting for a carrier; -1 with `reason` ("no
// such port", "permission denied" with the dialout group ...) when it cannot be.
int OpenSerialPort(const std::string& port, std::string& reason);

// Sets the open port to `baud`, 8 data bits, no parity, one stop bit, no flow control, raw bytes,
// carrier ignored, reads blocking; false with `reason`.
bool SetHp48Line(int fd, int baud, std::string& reason);

// Holds /var/lock/LCK..<device> for this process while it lives, as C-Kermit does for its line.
class PortLock {
public:
    PortLock() = default;
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;
    // Takes the lock (a stale one, of a process that is gone, is replaced); false with `reason`
    // "Locked by process N" when a live process holds it. Where no lock can be written (no such
    // folder, no permission) the port is used unlocked, as the lock only guards against others.
    bool Take(const std::string& port, std::string& reason);

private:
    std::string path_;
};

// The lock file's path for a port: the device's own name after links are followed.
std::string LockFilePath(const std::string& port);
