// Messages.h — everything pcx2grob says on standard error, from one printer: the faults the steps
// return (typed, their words made here), the warnings a run collects, the progress lines drawn
// over themselves on a terminal, and the exit status they give.
#pragma once

#include <string>
#include <vector>

#include "tone/Preview.h"

// What went wrong, by kind; the printer makes its words.
enum class FaultKind {
    CannotRead,     // "cannot read SUBJECT: REASON"
    CannotWrite,    // "cannot write SUBJECT: REASON" (SUBJECT "standard output", "the preview X")
    CannotConvert,  // "cannot convert SUBJECT: REASON"
    CannotSend,     // "cannot send SUBJECT: REASON"
    CannotSendTo,   // "cannot send to SUBJECT: REASON" (SUBJECT the port)
    Failure,        // REASON as it is: a failure of the picture, its output or the run
    Usage,          // REASON as it is: the command line asks what cannot be done (exit status 2)
};

struct Fault {
    FaultKind kind = FaultKind::Failure;
    std::string subject;  // the file, output or port it concerns; empty for Failure and Usage
    std::string reason;
};

Fault ReadFault(const std::string& name, const std::string& reason);
Fault WriteFault(const std::string& output, const std::string& reason);
Fault PreviewFault(const std::string& preview, const std::string& reason);
Fault ConvertFault(const std::string& name, const std::string& reason);
Fault SendFault(const std::string& subject, const std::string& reason);
Fault UsageFault(const std::string& what);
Fault Failure(const std::string& what);

// A preview that is not drawn, of the GROB file `name` or, with `name` empty, of the object: what
// is wrong, or the preview's size and the options that make it smaller.
Fault PreviewRefused(const std::string& name, const PreviewRefusal& refusal);

// A picture found cut short, which is refused without --partial: "cannot read NAME: the picture
// data ends in ...; the file is cut short (--partial converts what there is)".
Fault CutShortFault(const std::string& name, const std::string& truncation);
// The warning of a cut-short picture converted with --partial: where its data ends, then what
// stands for the rest.
std::string CutShortWarning(const std::string& name, const std::string& truncation,
                            const std::string& rest);

// The message of the fault, without the program's name.
std::string FaultText(const Fault& fault);

// The exit status of a run with this fault: 2 for a usage error, 1 for any other.
int ExitCodeOf(const Fault& fault);

// Prints the run's messages on standard error and keeps the exit status they give.
class MessagePrinter {
public:
    // `quiet`: no warnings and no progress lines; faults are still told.
    explicit MessagePrinter(bool quiet = false);

    // "pcx2grob: warning: WHAT".
    void Warning(const std::string& what);
    // The fault's message; a usage error is followed by the line that points to --help unless
    // `tryLine` is false (a run of many pictures goes on with the next).
    void Report(const Fault& fault, bool tryLine = true);
    // A line of the program's own, "pcx2grob: TEXT", shown on a terminal only (see OnTerminal).
    void Note(const std::string& text);
    // "pcx2grob: TEXT" wherever standard error goes, unless quiet: what a user checks afterwards.
    void Tell(const std::string& text);

    // True when standard error is a terminal and the run is not quiet: progress lines are drawn.
    bool OnTerminal() const { return terminal_; }
    // Draws "pcx2grob: TEXT" over the progress line already drawn (a terminal only).
    void Progress(const std::string& text);
    // Wipes the progress line, when one is drawn.
    void ClearProgress();

    // 0 when nothing failed, else the largest ExitCodeOf the faults reported.
    int ExitCode() const { return code_; }

private:
    void Line(const std::string& text);
    bool quiet_;
    bool terminal_;
    bool drawn_ = false;
    int code_ = 0;
};
