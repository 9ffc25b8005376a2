// SignalCleanup.cpp — a small table of the writes under way and the handler that undoes them on
// SIGINT, SIGTERM, SIGHUP and SIGQUIT, then ends the program of the same signal. The handler uses
// only calls that are safe in a signal handler (unlink, pwrite, ftruncate, fsync, sigaction,
// pthread_sigmask, raise).
#include "hostfs/private/SignalCleanup.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>

#include "hostfs/Replace.h"

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int SignalCount = sizeof Signals / sizeof Signals[0];
constexpr int SlotCount = 512;  // more than the threads that write at once

struct Slot {
    bool used = false;
    const char* temporary = nullptr;  // set: remove it
    int handle = -1;                  // else: write these bytes back over the file
    const uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

Slot slots[SlotCount];
int slotsUsed = 0;
struct sigaction previous[SignalCount];
bool installed[SignalCount] = {};

void PutBack(const Slot& slot) {
    std::size_t done = 0;
    while (done < slot.size) {
        const ssize_t count =
            pwrite(slot.handle, slot.bytes + done, slot.size - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += static_cast<std::size_t>(count);
    }
    while (ftruncate(slot.handle, static_cast<off_t>(slot.size)) != 0 && errno == EINTR) {
    }
    while (fsync(slot.handle) != 0 && errno == EINTR) {
    }
}

// Held with the signals, so that a thread that takes the signals (TakeEndingSignal) undoes the
// writes only between another thread's records and files.
std::mutex tableLock;

void UndoWrites() {
    for (const Slot& slot : slots) {
        if (!slot.used) continue;
        if (slot.temporary != nullptr)
            unlink(slot.temporary);
        else
            PutBack(slot);
    }
}

// The handler: undoes the writes, then ends the program as `signal` would without us: its
// standard action, unblocked in this thread, raised.
void UndoWritesAndEndBy(int signal) {
    UndoWrites();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    raise(signal);
}

// The handlers come with the first record; a signal the program ignores stays ignored.
void Install() {
    for (int n = 0; n < SignalCount; ++n) {
        struct sigaction ours {};
        ours.sa_handler = UndoWritesAndEndBy;
        sigemptyset(&ours.sa_mask);
        for (int other : Signals) sigaddset(&ours.sa_mask, other);
        installed[n] = false;
        if (sigaction(Signals[n], nullptr, &previous[n]) != 0 ||
            (!(previous[n].sa_flags & SA_SIGINFO) && previous[n].sa_handler == SIG_IGN))
            continue;
        installed[n] = sigaction(Signals[n], &ours, nullptr) == 0;
    }
}

void Uninstall() {
    for (int n = 0; n < SignalCount; ++n) {
        if (installed[n]) sigaction(Signals[n], &previous[n], nullptr);
        installed[n] = false;
    }
}

int Take(const Slot& record) {
    for (int n = 0; n < SlotCount; ++n) {
        if (slots[n].used) continue;
        if (slotsUsed++ == 0) Install();
        slots[n] = record;
        slots[n].used = true;
        return n;
    }
    return -1;
}

sigset_t HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : Signals) sigaddset(&set, signal);
    return set;
}

thread_local sigset_t heldBefore;
thread_local int holdDepth = 0;

}  // namespace

SignalsHeld::SignalsHeld() {
    if (holdDepth++ > 0) return;
    const sigset_t set = HeldSignals();
    pthread_sigmask(SIG_BLOCK, &set, &heldBefore);
    tableLock.lock();
}

SignalsHeld::~SignalsHeld() {
    if (--holdDepth > 0) return;
    tableLock.unlock();
    pthread_sigmask(SIG_SETMASK, &heldBefore, nullptr);
}

EndingSignalsTaken::EndingSignalsTaken() {
    const sigset_t set = HeldSignals();
    pthread_sigmask(SIG_BLOCK, &set, &before_);
}

EndingSignalsTaken::~EndingSignalsTaken() {
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void EndingSignalsTaken::Take(int milliseconds) {
    const sigset_t set = HeldSignals();
    const timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    const int signal = sigtimedwait(&set, nullptr, &wait);
    if (signal <= 0) return;
    tableLock.lock();  // kept: no other thread records or makes a file again
    UndoWritesAndEndBy(signal);
}

int GuardTemporary(const char* path) {
    Slot record;
    record.temporary = path;
    return Take(record);
}

int GuardInPlace(int handle, const uint8_t* bytes, std::size_t size) {
    Slot record;
    record.handle = handle;
    record.bytes = bytes;
    record.size = size;
    return Take(record);
}

void Unguard(int slot) {
    if (slot < 0 || slot >= SlotCount || !slots[slot].used) return;
    slots[slot] = Slot{};
    if (--slotsUsed == 0) Uninstall();
}
