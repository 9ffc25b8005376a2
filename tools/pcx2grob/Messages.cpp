// Messages.cpp — the one printer of pcx2grob's messages, and the words of its faults.
#include "tools/pcx2grob/Messages.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "tools/pcx2grob/Options.h"

namespace {

// The program's name before each message; drawn over a progress line, from its carriage return.
constexpr std::string_view ProgressPrefix = "\rpcx2grob: ";
constexpr std::string_view Prefix = ProgressPrefix.substr(1);

void Put(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

Fault ReadFault(const std::string& name, const std::string& reason) {
    return {FaultKind::CannotRead, name, reason};
}

Fault WriteFault(const std::string& output, const std::string& reason) {
    return {FaultKind::CannotWrite, output, reason};
}

Fault PreviewFault(const std::string& preview, const std::string& reason) {
    return WriteFault("the preview " + preview, reason);
}

Fault ConvertFault(const std::string& name, const std::string& reason) {
    return {FaultKind::CannotConvert, name, reason};
}

Fault SendFault(const std::string& subject, const std::string& reason) {
    return {FaultKind::CannotSend, subject, reason};
}

Fault UsageFault(const std::string& what) {
    return {FaultKind::Usage, {}, what};
}

Fault Failure(const std::string& what) {
    return {FaultKind::Failure, {}, what};
}

Fault PreviewRefused(const std::string& name, const PreviewRefusal& refusal) {
    const std::string reason =
        refusal.oversize
            ? "the preview would be " + std::to_string(refusal.width) + " x " +
                  std::to_string(refusal.height) + " pixels, and --preview draws at most " +
                  std::to_string(PreviewPixelLimit) + "; give a smaller --scale"
            : refusal.reason;
    return Failure(name.empty() ? reason : name + ": " + reason);
}

Fault CutShortFault(const std::string& name, const std::string& truncation) {
    return ReadFault(name,
                     truncation + "; the file is cut short (--partial converts what there is)");
}

std::string CutShortWarning(const std::string& name, const std::string& truncation,
                            const std::string& rest) {
    return name + ": " + truncation + "; " + rest;
}

std::string FaultText(const Fault& fault) {
    switch (fault.kind) {
        case FaultKind::CannotRead:
            return "cannot read " + fault.subject + ": " + fault.reason;
        case FaultKind::CannotWrite:
            return "cannot write " + fault.subject + ": " + fault.reason;
        case FaultKind::CannotConvert:
            return "cannot convert " + fault.subject + ": " + fault.reason;
        case FaultKind::CannotSend:
            return "cannot send " + fault.subject + ": " + fault.reason;
        case FaultKind::CannotSendTo:
            return "cannot send to " + fault.subject + ": " + fault.reason;
        case FaultKind::Failure:
        case FaultKind::Usage:
            break;
    }
    return fault.reason;
}

int ExitCodeOf(const Fault& fault) {
    return fault.kind == FaultKind::Usage ? 2 : 1;
}

MessagePrinter::MessagePrinter(bool quiet)
    : quiet_(quiet), terminal_(!quiet && isatty(STDERR_FILENO) == 1) {}

void MessagePrinter::Warning(const std::string& what) {
    if (!quiet_) Line("warning: " + what);
}

void MessagePrinter::Report(const Fault& fault, bool tryLine) {
    Line(FaultText(fault));
    if (fault.kind == FaultKind::Usage && tryLine) Put(TryHelpLine);
    code_ = std::max(code_, ExitCodeOf(fault));
}

void MessagePrinter::Note(const std::string& text) {
    if (terminal_) Line(text);
}

void MessagePrinter::Tell(const std::string& text) {
    if (!quiet_) Line(text);
}

void MessagePrinter::Progress(const std::string& text) {
    if (!terminal_) return;
    // Cleared past the text, which may be shorter than the one it is drawn over.
    Put(std::string(ProgressPrefix) + text + "\033[K");
    std::fflush(stderr);
    drawn_ = true;
}

void MessagePrinter::ClearProgress() {
    if (!drawn_) return;
    Put("\r\033[K");
    drawn_ = false;
}

void MessagePrinter::Line(const std::string& text) {
    ClearProgress();
    Put(std::string(Prefix) + text + "\n");
}
