// Pcx2Grob.cpp — the batch converter: reads pictures of every format the picture entry knows
// (PCX and PNG of any layout, JPEG, HEIC, ...) and writes an area of each as an HP 48 GROB, no
// window. For each picture: its header read, its plan made (ConversionPlan.h), its rows through
// the plan's steps (RowSteps.h) to the object in the ASCII or binary form; every message through
// the one printer (Messages.h).
#include "tools/pcx2grob/Pcx2Grob.h"

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "grob/Grob.h"
#include "grob/GrobText.h"
#include "picture/Picture.h"
#include "picture/PictureFormats.h"
#include "picture/PictureReader.h"
#include "tools/pcx2grob/ConversionPlan.h"
#include "tools/pcx2grob/ConverterFiles.h"
#include "tools/pcx2grob/GrobInfo.h"
#include "tools/pcx2grob/Messages.h"
#include "tools/pcx2grob/Options.h"
#include "tools/pcx2grob/PreviewFile.h"
#include "tools/pcx2grob/RowSteps.h"
#include "tools/pcx2grob/SendObjects.h"

namespace {

// True for a name that ends in ".png" in any case, or one of a stream (standard output), which
// says no kind.
bool PngName(const std::string& name) {
    if (name == "-" || OutputDescriptor(name) >= 0) return true;
    constexpr std::string_view Ending = ".png";
    if (name.size() < Ending.size()) return false;
    return std::equal(Ending.begin(), Ending.end(), name.end() - Ending.size(),
                      [](char ending, char ch) {
                          return ending == (ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
                      });
}

// The warning of a preview written under a name that does not say PNG; empty for one that does.
std::string PreviewNameWarning(const std::string& name) {
    if (PngName(name)) return "";
    return "--preview " + name +
           ": the preview is a PNG picture, which its name does not say (it does not end in .png)";
}

// The picture's name without folder and last extension, plus ".HP".
std::string DefaultOutputName(const std::string& picture) {
    std::string name = picture;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name + ".HP";
}

// The file the picture `picture` of the run is written to: --output, standard output for standard
// input, or the picture's NAME.HP (in --output-dir).
std::string OutputOf(const Options& options, const std::string& picture) {
    std::string output = options.output   ? *options.output
                         : picture == "-" ? std::string("-")
                                          : DefaultOutputName(picture);
    if (options.outputDir && output != "-") output = *options.outputDir + "/" + output;
    return output;
}

// The files the run's objects went to, by the name a write reaches and by identity: a later
// picture whose output is one of them is skipped, never written over an earlier one's object.
class WrittenOutputs {
public:
    bool Holds(const std::string& output) const {
        const HostFileId id = IdentityOf(output);
        return std::find(ids_.begin(), ids_.end(), id) != ids_.end() ||
               paths_.count(WrittenPath(output)) > 0;
    }

    // After the object went to `output`: its name and the file it is now.
    void Add(const std::string& output) {
        paths_.insert(WrittenPath(output));
        if (const HostFileId id = IdentityOf(output); id.known) ids_.push_back(id);
    }

private:
    std::set<std::string> paths_;
    std::vector<HostFileId> ids_;
};

// One picture's outcome: its fault, or nothing when it was written; its warnings.
struct PictureResult {
    std::optional<Fault> fault;
    bool objectWritten = false;  // its object is in its output file (a preview may still fail)
    std::vector<std::string> warnings;
};

// Why memory was refused: the process's address-space limit when one is set, which is the usual
// cause (ulimit -v), else the system's own lack.
std::string OutOfMemoryText() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return "out of memory (this process may use " + std::to_string(limit.rlim_cur >> 20) +
               " MiB, the limit ulimit -v sets)";
    return "out of memory (the system gave no more)";
}

PictureResult Failed(Fault fault) {
    PictureResult result;
    result.fault = std::move(fault);
    return result;
}

// The refusal of a picture its reader did not take; with --partial, for a format read only
// whole, why a part of it is not converted either.
Fault UnreadFault(const Options& options, const std::string& name, const InputFile& input,
                  const std::string& reason) {
    const PictureFormatFacts& facts =
        PictureFormatFactsOf(FormatOfPicture(input.Data(), input.Size()));
    if (!options.partial || facts.readOnlyWhole == nullptr) return ReadFault(name, reason);
    return ReadFault(name, reason + "; --partial does not apply to " + facts.name + " pictures (" +
                               facts.readOnlyWhole + ")");
}

// Why a picture whose file another program cut shorter while it was read is refused.
constexpr const char* ChangedText =
    "the file was cut shorter by another program while it was read; nothing was written";

// Converts one picture, read into `input`, to `output` (and its preview, when asked): its header
// read, its plan made, its outputs checked, then its rows through the plan's steps to the object
// writer. Every check that can refuse comes before the first write, and every row is read, also
// past the area, so that a picture cut short or bad is known before its object is put in place;
// such a picture leaves the output as it was. `inputs` are the files of the run, never written.
// With --send, `written` is given the object in the form written (also with --no-output).
// `threads` is what the picture's reader may use.
PictureResult ConvertPicture(const Options& options, const std::string& name,
                             const InputFile& input, const std::string& output,
                             const KeptFiles& inputs, int threads, std::string& written) {
    std::string reason;
    PictureRequest request = PlanRequest(options);
    request.threads = threads;
    PictureStream stream;
    if (!OpenPicture(input.Data(), input.Size(), request, stream, reason))
        return Failed(UnreadFault(options, name, input, reason));
    const Picture& header = stream.header;

    // The plan and the outputs; a refusal of them still says first that the file is bad or cut
    // short, once its rows are read.
    ConversionPlan plan;
    std::optional<Fault> refusal;
    if (Fault fault; !MakeConversionPlan(options, name, output, header, plan, fault))
        refusal = fault;
    if (!refusal && plan.preview &&
        (!CheckOutputFile(*plan.preview, inputs, reason) || !OpenPreviewEncoder(reason)))
        refusal = PreviewFault(*plan.preview, reason);
    const std::string shownOutput = output == "-" ? std::string("standard output") : output;
    OutputWriter out;
    if (!refusal && !plan.output.empty() && !out.Begin(plan.output, inputs, reason))
        refusal = WriteFault(shownOutput, reason);

    // A PCX picture of 1 bit a pixel taken by colour number over whole bytes inside its width:
    // the object's bits come straight from the decoded plane lines (the file read again from its
    // header, which costs nothing).
    if (!refusal && plan.planeLines) {
        PictureRequest planeLines = request;
        planeLines.planeLines = true;
        PictureStream again;
        std::string ignored;
        if (OpenPicture(input.Data(), input.Size(), planeLines, again, ignored) &&
            again.header.planeLines > 0)
            stream = std::move(again);
    }

    // The object goes to its output as it comes; an output that takes each piece at once gets
    // it whole at the end, once the picture was read to its end without fault. A refused
    // picture's rows are only read.
    bool writing = true;
    std::string writeError;
    std::optional<ObjectRows> object;
    std::optional<PictureSteps> steps;
    if (!refusal) {
        object.emplace(
            plan,
            [&](std::string_view piece) {
                if (plan.sends) written.append(piece);
                if (writing && !plan.output.empty()) writing = out.Write(piece, writeError);
            },
            out.WritesAtOnce());
        steps.emplace(plan, header, *object);
    }
    std::vector<uint8_t> row(PictureRowBytes(header));
    while (stream.rowsRead < header.height) {
        const int y = stream.rowsRead;
        if (!ReadPictureRow(stream, row.data(), reason))
            return Failed(UnreadFault(options, name, input, reason));
        input.Release(PictureBytesPassed(stream));
        if (steps && writing) steps->Row(y, row.data());
    }
    if (input.Changed()) return Failed(ReadFault(name, ChangedText));
    if (header.truncatedLine >= 0 && !plan.partial)
        return Failed(CutShortFault(name, PictureTruncationText(header)));
    if (refusal) return Failed(*refusal);
    steps->End();

    PreviewRefusal previewRefusal;
    PreviewImage preview;
    if (plan.preview && !RenderObjectPreview(object->Object(), plan.tone.bitmaps, plan.scale,
                                             preview, previewRefusal))
        return Failed(PreviewRefused("", previewRefusal));
    object->Finish();
    if (!writing || (!plan.output.empty() && !out.Commit(writeError)))
        return Failed(WriteFault(shownOutput, writeError));
    PictureResult result;
    result.objectWritten = !plan.output.empty();
    result.warnings = ReportWarnings(plan, header, object->Pixels());
    if (plan.preview && !WritePreviewImage(*plan.preview, preview, inputs, reason))
        result.fault = PreviewFault(*plan.preview, reason);
    else if (plan.preview && !PreviewNameWarning(*plan.preview).empty())
        result.warnings.push_back(PreviewNameWarning(*plan.preview));
    return result;
}

// Sends the GROB files of the run (name and bytes) as they are, once each is read whole (one cut
// short or spoilt never reaches the calculator); false with the fault reported when one cannot
// be sent or the transfer fails.
bool SendGrobFiles(const Options& options,
                   const std::vector<std::pair<std::string, std::string_view>>& files,
                   MessagePrinter& printer) {
    std::vector<TransferObject> objects;
    for (const auto& [name, bytes] : files) {
        TransferObject object;
        std::string error;
        Grob grob;
        if (!ParseGrobFile(bytes, grob, error)) {
            printer.Report(SendFault(name, error));
            return false;
        }
        Fault fault;
        if (!PrepareObject(options, name, bytes, object, fault)) {
            printer.Report(fault);
            return false;
        }
        objects.push_back(std::move(object));
    }
    return SendObjects(options, objects, printer);
}

// A GROB file given instead of a picture: its preview is made, and it is sent as it is.
void ViewGrobFile(const Options& options, const std::string& name, const InputFile& input,
                  MessagePrinter& printer) {
    if ((!options.preview && !options.sendPort) || !OnlyGrobFileOptions(options)) {
        printer.Report(
            UsageFault(name + " is a GROB file: only " + GrobFileOptionsText() + " apply to it"));
        return;
    }
    std::string reason;
    const std::string_view bytes(reinterpret_cast<const char*>(input.bytes.data()),
                                 input.bytes.size());
    if (options.preview) {
        PreviewImage preview;
        PreviewRefusal refusal;
        if (!RenderFilePreview(bytes, options.bitmaps, options.scale, preview, refusal))
            return printer.Report(PreviewRefused(name, refusal));
        const KeptFiles kept = InputsOfRun({name});
        if (!CheckOutputFile(*options.preview, kept, reason))
            return printer.Report(PreviewFault(*options.preview, reason));
        if (!WritePreviewImage(*options.preview, preview, kept, reason))
            return printer.Report(PreviewFault(*options.preview, reason));
        if (const std::string warning = PreviewNameWarning(*options.preview); !warning.empty())
            printer.Warning(warning);
    }
    if (options.sendPort) SendGrobFiles(options, {{name, bytes}}, printer);
}

// The progress line of a long run on a terminal: "pcx2grob: 120 of 1000 pictures", drawn over
// itself, first after a second, then at most ten times a second; the printer wipes it before any
// message.
class ProgressLine {
public:
    ProgressLine(std::size_t total, MessagePrinter& printer)
        : total_(total), shown_(total > 1 && printer.OnTerminal()), printer_(printer) {}

    void Update(std::size_t done) {
        if (!shown_) return;
        const auto now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) ||
            (drawn_ && now - last_ < std::chrono::milliseconds(100)))
            return;
        printer_.Progress(std::to_string(done) + " of " + std::to_string(total_) + " pictures");
        drawn_ = true;
        last_ = now;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::size_t total_;
    bool shown_;
    MessagePrinter& printer_;
    bool drawn_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_ = start_;
};

// Standard input as read before the run's pictures are converted, for its turn.
struct ReadAhead {
    bool read = false;  // standard input was read ahead
    bool good = false;
    InputFile input;
    std::string reason;  // when not good
};

// A usage error of a picture's plan (--tone index on a picture of RGB pixels) is one of the whole
// run, found before any object is written: with several pictures, each one's header is read and
// planned first (standard input once, kept in `ahead` for its turn).
std::optional<Fault> UsageFaultOfRun(const Options& options, ReadAhead& ahead) {
    if (options.pictures.size() < 2) return std::nullopt;
    for (const std::string& picture : options.pictures) {
        const bool standardInput = picture == "-";
        InputFile file;
        InputFile& input = standardInput ? ahead.input : file;
        std::string reason;
        const bool good = ReadInputFile(picture, input, reason);
        if (standardInput) {
            ahead.read = true;
            ahead.good = good;
            ahead.reason = reason;
        }
        PictureStream stream;
        ConversionPlan plan;
        Fault refusal;
        if (good && !input.grob &&
            OpenPicture(input.Data(), input.Size(), PlanRequest(options), stream, reason) &&
            !MakeConversionPlan(options, standardInput ? "standard input" : picture,
                                OutputOf(options, picture), stream.header, plan, refusal) &&
            refusal.kind == FaultKind::Usage)
            return refusal;
    }
    return std::nullopt;
}

// The pictures of a run and what their turns share: the files kept, the outputs written, the
// objects to send.
struct RunState {
    const Options& options;
    MessagePrinter& printer;
    ReadAhead& ahead;
    KeptFiles inputs = {};
    WrittenOutputs outputs = {};
    std::vector<TransferObject> toSend = {};
    std::set<std::string> sentNames = {};  // each variable once: the calculator keeps the last
    bool many = false;
    int readerThreads = 1;  // the threads each picture's reader may use
};

// What converting one picture gave, for the run to take in the pictures' order.
struct PictureTurn {
    PictureResult result;
    std::string written;  // with --send: the object as written
    bool viewed = false;  // a lone GROB file, viewed or sent, its messages already given
    std::exception_ptr thrown;
};

// The first half of picture n's turn: its file read and converted. The outputs written by earlier
// pictures are looked at only with `checkOutputs`, which a turn that runs beside others takes
// only once every earlier turn is finished (see DependsOnEarlier: the others' outputs cannot be
// its own).
void ConvertTurn(RunState& state, std::size_t n, bool checkOutputs, PictureTurn& turn) {
    const Options& options = state.options;
    // Standard input has no name to make one from: its object goes to standard output.
    const bool standardInput = options.pictures[n] == "-";
    const std::string name = standardInput ? "standard input" : options.pictures[n];
    const std::string output = OutputOf(options, options.pictures[n]);
    // Running out of memory fails this picture only (its input, its object or its sending),
    // and the run goes on with the next.
    try {
        InputFile input;
        std::string reason;
        const bool readAhead = standardInput && state.ahead.read;
        if (readAhead) {
            input = std::move(state.ahead.input);
            reason = state.ahead.reason;
        }
        if (readAhead ? !state.ahead.good : !ReadInputFile(options.pictures[n], input, reason)) {
            turn.result = Failed(ReadFault(name, reason));
        } else if (input.grob && !state.many) {
            ViewGrobFile(options, name, input, state.printer);
            turn.viewed = true;
        } else if (input.grob && options.sendPort) {
            turn.written.assign(input.bytes.begin(), input.bytes.end());  // sent as it is
        } else if (input.grob) {
            turn.result = Failed(Failure(name + " is a GROB file, not a picture: skipped"));
        } else if (checkOutputs && !options.noOutput && output != "-" &&
                   state.outputs.Holds(output)) {
            turn.result = Failed(Failure(name + ": skipped, " + output +
                                         " is written from an earlier picture of this run"));
        } else {
            turn.result = ConvertPicture(options, name, input, output, state.inputs,
                                         state.readerThreads, turn.written);
        }
    } catch (const std::bad_alloc&) {
        turn.result = Failed(ConvertFault(name, OutOfMemoryText()));
    } catch (...) {
        turn.thrown = std::current_exception();
    }
}

// The second half, in the pictures' order: its output taken as written, its object readied to
// send, its messages printed.
void FinishTurn(RunState& state, std::size_t n, PictureTurn& turn) {
    if (turn.thrown) std::rethrow_exception(turn.thrown);
    if (turn.viewed) return;
    const Options& options = state.options;
    const std::string name = options.pictures[n] == "-" ? "standard input" : options.pictures[n];
    const std::string output = OutputOf(options, options.pictures[n]);
    PictureResult& result = turn.result;
    try {
        if (result.objectWritten && output != "-") state.outputs.Add(output);
        if (!result.fault && options.sendPort) {
            TransferObject object;
            if (Fault fault;
                !PrepareObject(options, options.pictures[n], turn.written, object, fault)) {
                result = Failed(fault);
            } else if (!state.sentNames.insert(object.name).second) {
                result = Failed(Failure(name + ": not sent, the name " + object.name +
                                        " is sent from an earlier picture of this run"));
            } else {
                state.toSend.push_back(std::move(object));
            }
        }
    } catch (const std::bad_alloc&) {
        result = Failed(ConvertFault(name, OutOfMemoryText()));
    }
    for (const std::string& warning : result.warnings) state.printer.Warning(warning);
    if (result.fault) state.printer.Report(*result.fault, !state.many);
}

// For each picture, whether its turn must wait for every earlier one to be finished: it reads
// standard input, writes a stream, or its output may be one an earlier picture writes (the same
// file by the name a write reaches or by identity), which the earlier outcome decides.
std::vector<bool> DependsOnEarlier(const Options& options) {
    std::vector<bool> depends(options.pictures.size(), false);
    std::set<std::string> paths;
    std::vector<HostFileId> ids;
    for (std::size_t n = 0; n < options.pictures.size(); ++n) {
        const std::string output = OutputOf(options, options.pictures[n]);
        if (options.pictures[n] == "-" || output == "-" || OutputDescriptor(output) >= 0) {
            depends[n] = true;
            continue;
        }
        const std::string path = WrittenPath(output);
        const HostFileId id = IdentityOf(output);
        depends[n] = !paths.insert(path).second ||
                     (id.known && std::find(ids.begin(), ids.end(), id) != ids.end());
        if (id.known) ids.push_back(id);
    }
    return depends;
}

// The cores this process may run on.
int CoresAvailable() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return std::max(1, CPU_COUNT(&cores));
}

// The turns of the pictures on `workers` threads: each takes the next picture not yet begun, at
// most a few workers' count ahead of the oldest turn not finished (so that the turns waiting to
// be finished stay few), and this thread finishes them in the pictures' order, drawing the
// progress line and taking the signals that end the run.
void ConvertOnWorkers(RunState& state, int workers, ProgressLine& progress) {
    const std::size_t count = state.options.pictures.size();
    const std::size_t ahead = 2 * static_cast<std::size_t>(workers);
    const std::vector<bool> depends = DependsOnEarlier(state.options);
    std::vector<std::optional<PictureTurn>> turns(count);
    std::mutex lock;
    std::condition_variable changed;
    std::size_t next = 0;      // the next picture to begin
    std::size_t finished = 0;  // the pictures finished, in order
    EndingSignalsTaken signals;
    std::vector<std::thread> threads;
    auto work = [&] {
        std::unique_lock<std::mutex> held(lock);
        while (true) {
            changed.wait(held, [&] { return next >= count || next < finished + ahead; });
            if (next >= count) return;
            const std::size_t n = next++;
            if (depends[n]) changed.wait(held, [&] { return finished == n; });
            held.unlock();
            PictureTurn turn;
            ConvertTurn(state, n, depends[n], turn);
            held.lock();
            turns[n] = std::move(turn);
            changed.notify_all();
        }
    };
    for (int t = 0; t < workers; ++t) threads.emplace_back(work);
    std::exception_ptr thrown;
    for (std::size_t n = 0; n < count; ++n) {
        progress.Update(n);
        std::unique_lock<std::mutex> held(lock);
        while (!turns[n]) {
            held.unlock();
            signals.Take(0);
            held.lock();
            changed.wait_for(held, std::chrono::milliseconds(20),
                             [&] { return turns[n].has_value(); });
            if (!turns[n]) {
                held.unlock();
                progress.Update(n);
                held.lock();
            }
        }
        PictureTurn turn = std::move(*turns[n]);
        turns[n].reset();
        held.unlock();
        if (!thrown) {
            try {
                FinishTurn(state, n, turn);
            } catch (...) {
                thrown = std::current_exception();
            }
        }
        held.lock();
        finished = n + 1;
        if (thrown) next = count;  // no picture more is begun
        changed.notify_all();
    }
    for (std::thread& thread : threads) thread.join();
    if (thrown) std::rethrow_exception(thrown);
}

// --info: each GROB file described on standard output, one line each; a file that is no GROB, or
// cannot be read, is reported and the others still described.
void DescribeAll(const Options& options, MessagePrinter& printer) {
    for (const std::string& file : options.pictures) {
        const std::string name = file == "-" ? std::string("standard input") : file;
        InputFile input;
        std::string reason;
        if (!ReadInputFile(file, input, reason)) {
            printer.Report(ReadFault(name, reason), false);
            continue;
        }
        const std::string_view bytes(reinterpret_cast<const char*>(input.Data()), input.Size());
        std::string line;
        if (!input.grob) {
            printer.Report(Failure(name + ": not a GROB file (ASCII or binary)"), false);
        } else if (!DescribeGrobFile(bytes, line, reason)) {
            printer.Report(ReadFault(name, reason), false);
        } else if (!WriteStandardOutput(name + ": " + line + "\n", reason)) {
            printer.Report(WriteFault("standard output", reason), false);
            return;
        }
    }
}

void ConvertAll(const Options& options, MessagePrinter& printer) {
    if (options.outputDir && !IsHostFolder(*options.outputDir))
        return printer.Report(
            Failure("--output-dir " + *options.outputDir + ": " +
                    (IdentityOf(*options.outputDir).known ? "not a folder" : "no such folder")));
    // Each picture takes and gives back buffers of the same sizes: keeping the freed memory
    // instead of returning it to the system spares a run of many pictures refaulting its pages.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    ReadAhead ahead;
    if (options.toneRule == ToneRule::Index) {
        if (const std::optional<Fault> usage = UsageFaultOfRun(options, ahead))
            return printer.Report(*usage);
    }
    // No output of the run is written over one of its pictures.
    RunState state{options, printer, ahead};
    state.inputs = InputsOfRun(options.pictures);
    state.many = options.pictures.size() > 1;
    ProgressLine progress(options.pictures.size(), printer);
    const int cores = options.jobs > 0 ? options.jobs : CoresAvailable();
    const int workers = static_cast<int>(std::min<std::size_t>(options.pictures.size(), cores));
    // Cores the workers leave idle (fewer pictures than cores) go to each picture's reader.
    state.readerThreads = std::max(1, cores / std::max(1, workers));
    if (workers > 1) {
        ConvertOnWorkers(state, workers, progress);
    } else {
        for (std::size_t n = 0; n < options.pictures.size(); ++n) {
            progress.Update(n);
            PictureTurn turn;
            ConvertTurn(state, n, true, turn);
            if (turn.viewed) return;
            FinishTurn(state, n, turn);
        }
    }
    printer.ClearProgress();
    if (!state.toSend.empty()) SendObjects(options, state.toSend, printer);
}

}  // namespace

int RunPcx2Grob(int argc, char** argv) {
    Options options;
    try {
        ParsedCommandLine parsed = ParseCommandLine(argc, argv);
        if (parsed.answer) {
            MessagePrinter printer;
            std::string reason;
            if (!WriteStandardOutput(parsed.answer->text, reason))
                printer.Report(WriteFault(parsed.answer->name + " to standard output", reason));
            return printer.ExitCode();
        }
        options = std::move(parsed.options);
        // With a preview there is one picture; its preview never replaces its object, and the
        // two never share one stream.
        if (options.preview && !options.noOutput) {
            const std::string output = OutputOf(options, options.pictures.front());
            if (OneOutput(*options.preview, output))
                throw UsageError{
                    "--preview " + *options.preview + " and the output " + output +
                    (OutputDescriptor(output) >= 0 || OutputDescriptor(*options.preview) >= 0
                         ? " are one output"
                         : " are one file")};
        }
    } catch (const UsageError& error) {
        MessagePrinter printer;
        printer.Report(UsageFault(error.what));
        return printer.ExitCode();
    }
    MessagePrinter printer(options.quiet);
    if (options.info && !options.sendPort)
        DescribeAll(options, printer);
    else
        ConvertAll(options, printer);
    return printer.ExitCode();
}
