// transfer_line_tests.cpp — sends through the real C-Kermit and sx over a socat pseudo-terminal
// pair, to receivers set as the HP 48 is: C-Kermit receiving and serving, our stand-in where
// C-Kermit cannot speak as the calculator does, and rx for XModem; and the ways a send fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FarEnd.h"
#include "tests/support/TempDir.h"
#include "transfer/Transfer.h"

namespace {

// An ASCII object as pcx2grob writes one (131 x 64, CR LF line ends) and a binary one holding
// every byte value, control characters and 0x80..0xFF included.
std::vector<uint8_t> AsciiObject(int rows = 64) {
    std::string text = "%%HP: T(3)A(D)F(.);\r\nGROB 131 " + std::to_string(rows) + " ";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 34; ++c) text += "0123456789ABCDEF"[(r * 7 + c * 3) % 16];
    }
    text += "\r\n";
    return {text.begin(), text.end()};
}

std::vector<uint8_t> BinaryObject(int repeats = 5) {
    std::vector<uint8_t> bytes{'H', 'P', 'H', 'P', '4', '8', '-', 'E'};
    for (int r = 0; r < repeats; ++r) {
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
    }
    return bytes;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    const std::string text = ReadHostFile(path);
    return {text.begin(), text.end()};
}

TransferRequest Request(const std::string& port, std::vector<TransferObject> objects) {
    TransferRequest request;
    request.port = port;
    request.objects = std::move(objects);
    request.answerSeconds = 3;
    return request;
}

// Checks every packet the receiver logged as coming in: LEN at most 94 and no long packet,
// the length as LEN says, and no bare control character.
void ExpectPacketsTheCalculatorTakes(const std::string& log) {
    std::istringstream lines(log);
    int packets = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("r-", 0) != 0) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t mark = line.find("^A");
        ASSERT_NE(mark, std::string::npos) << line;
        const std::string packet = line.substr(mark + 2);
        ASSERT_FALSE(packet.empty());
        const int length = static_cast<unsigned char>(packet[0]) - 32;
        EXPECT_GE(length, 3) << "a long or empty packet: " << line;
        EXPECT_LE(length, 94) << line;
        EXPECT_EQ(packet.size(), static_cast<std::size_t>(length) + 1) << line;
        for (unsigned char c : packet) {
            const int low = c & 0x7F;  // C1 controls and 0xFF count as control characters too
            EXPECT_TRUE(low >= 32 && low != 127)
                << "bare control character " << int(c) << ": " << line;
        }
        ++packets;
    }
    EXPECT_GT(packets, 3);
}

struct FormCase {
    const char* name;
    std::vector<uint8_t> bytes;
};
// Names a case in messages instead of its bytes.
void PrintTo(const FormCase& c, std::ostream* out) {
    *out << c.name;
}

class KermitForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(KermitForms, ReachTheStandInByteForByteInPacketsItTakes) {
    TempDir dir;
    LinePair line(dir);
    dir.Dir("in");
    FarProcess receiver({"python3", StandIn, "kermit", line.far, dir.path() + "/in"}, dir.path());
    std::vector<TransferProgress> seen;
    TransferRequest request = Request(line.port, {{"CAT", GetParam().bytes}});
    request.progress = [&](const TransferProgress& p) { seen.push_back(p); };

    const TransferOutcome outcome = SendToCalculator(request);

    EXPECT_TRUE(outcome.sent) << outcome.message;
    EXPECT_EQ(receiver.Wait(10), 0) << "the stand-in found a fault (see its messages above)";
    EXPECT_EQ(ReadBytes(dir.path() + "/in/CAT"), GetParam().bytes);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().done, GetParam().bytes.size());
    EXPECT_EQ(seen.back().name, "CAT");
}

TEST_P(KermitForms, ReachACKermitReceiverSetAsTheCalculator) {
    TempDir dir;
    LinePair line(dir);
    dir.Dir("in");
    FarProcess receiver = FarKermit(dir, "receive.ksc", "receive\nif fail exit 1\nexit 0\n");

    const TransferOutcome outcome =
        SendToCalculator(Request(line.port, {{"Cat2", GetParam().bytes}}));

    EXPECT_TRUE(outcome.sent) << outcome.message;
    EXPECT_EQ(receiver.Wait(10), 0);
    EXPECT_EQ(ReadBytes(dir.path() + "/in/Cat2"), GetParam().bytes);
    ExpectPacketsTheCalculatorTakes(ReadHostFile(dir.path() + "/received.log"));
}

INSTANTIATE_TEST_SUITE_P(BothForms, KermitForms,
                         ::testing::Values(FormCase{"Ascii", AsciiObject()},
                                           FormCase{"Binary", BinaryObject()}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(KermitServer, TakesSeveralObjectsAndIsFinishedAfter) {
    TempDir dir;
    LinePair line(dir);
    dir.Dir("in");
    FarProcess server = FarKermit(dir, "serve.ksc", "server\nexit 0\n");
    TransferRequest request = Request(line.port, {{"ONE", AsciiObject()}, {"TWO", BinaryObject()}});
    request.server = true;

    const TransferOutcome outcome = SendToCalculator(request);

    EXPECT_TRUE(outcome.sent) << outcome.message;
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(ReadBytes(dir.path() + "/in/ONE"), AsciiObject());
    EXPECT_EQ(ReadBytes(dir.path() + "/in/TWO"), BinaryObject());
    EXPECT_EQ(server.Wait(10), 0) << "the server was not ended by finish";
}

TEST(XModem, SendsTheBinaryFormPaddedToWholeBlocks) {
    TempDir dir;
    const std::string port = dir.path() + "/port";
    // rx through pipes: on a pseudo-terminal it flushes its last acknowledgement away.
    FarProcess receiver(
        {"socat", "pty,raw,echo=0,link=" + port, "SYSTEM:exec rx -X -b received,pipes"},
        dir.path());
    ASSERT_TRUE(AwaitPath(port));
    TransferRequest request = Request(port, {{"CAT", BinaryObject()}});
    request.protocol = TransferProtocol::XModem;

    const TransferOutcome outcome = SendToCalculator(request);

    EXPECT_TRUE(outcome.sent) << outcome.message;
    EXPECT_EQ(receiver.Wait(10), 0);
    std::vector<uint8_t> expected = BinaryObject();
    expected.resize((expected.size() + 127) / 128 * 128, 0x1A);
    EXPECT_EQ(ReadBytes(dir.path() + "/received"), expected);
}

// --- Failures: each ends within our time limit, with the message that says what to do ---------

// Sends and gives the outcome, checking that it came within the transfer's time limit.
TransferOutcome SendWithin(const TransferRequest& request) {
    std::size_t bytes = 0;
    for (const TransferObject& o : request.objects) bytes += o.bytes.size();
    const auto start = std::chrono::steady_clock::now();
    TransferOutcome outcome = SendToCalculator(request);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_LE(seconds, TransferTimeLimit(request, bytes) + 3);
    EXPECT_FALSE(outcome.sent);
    return outcome;
}

}  // namespace

void PrintTo(TransferProtocol protocol, std::ostream* out) {
    *out << (protocol == TransferProtocol::Kermit ? "Kermit" : "XModem");
}

namespace {

class Silent : public ::testing::TestWithParam<TransferProtocol> {};

TEST_P(Silent, CalculatorIsAFailureThatSaysWhatToStart) {
    TempDir dir;
    LinePair line(dir);
    TransferRequest request = Request(line.port, {{"CAT", BinaryObject(1)}});
    request.protocol = GetParam();
    request.answerSeconds = 2;

    const TransferOutcome outcome = SendWithin(request);

    EXPECT_NE(outcome.message.find(GetParam() == TransferProtocol::Kermit ? "RECV" : "XRECV"),
              std::string::npos)
        << outcome.message;
    EXPECT_NE(outcome.message.find("IOPAR"), std::string::npos) << outcome.message;
}

// A large object's time on the line is no reason to wait longer for a first answer.
TEST(SilentXModem, LargeObjectIsGivenUpOnAfterTheAnswerTime) {
    TempDir dir;
    LinePair line(dir);
    TransferRequest request = Request(line.port, {{"CAT", BinaryObject(200)}});
    request.protocol = TransferProtocol::XModem;
    request.answerSeconds = 2;

    const TransferOutcome outcome = SendWithin(request);

    EXPECT_NE(outcome.message.find("did not answer within 2 s"), std::string::npos)
        << outcome.message;
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, Silent,
                         ::testing::Values(TransferProtocol::Kermit, TransferProtocol::XModem),
                         [](const auto& test) {
                             return test.param == TransferProtocol::Kermit ? "Kermit" : "XModem";
                         });

TEST(StoppingHalfWay, KermitReceiverIsAFailureSayingHowFarItCame) {
    TempDir dir;
    LinePair line(dir);
    dir.Dir("in");
    FarProcess receiver(
        {"python3", StandIn, "kermit", line.far, dir.path() + "/in", "--stop-after", "3"},
        dir.path());
    const std::vector<uint8_t> object = AsciiObject(16);

    const TransferOutcome outcome = SendWithin(Request(line.port, {{"CAT", object}}));

    EXPECT_NE(outcome.message.find(" of " + std::to_string(object.size()) + " bytes of CAT"),
              std::string::npos)
        << outcome.message;
    EXPECT_NE(outcome.message.find("ATTN"), std::string::npos) << outcome.message;
}

TEST(StoppingHalfWay, XModemReceiverIsAFailureSayingHowFarItCame) {
    TempDir dir;
    LinePair line(dir);
    FarProcess receiver(
        {"python3", StandIn, "xmodem", line.far, dir.path() + "/received", "--stop-after", "2"},
        dir.path());
    TransferRequest request = Request(line.port, {{"CAT", BinaryObject(2)}});
    request.protocol = TransferProtocol::XModem;
    request.answerSeconds = 2;

    const TransferOutcome outcome = SendWithin(request);

    EXPECT_NE(outcome.message.find("after 256 of 520 bytes of CAT"), std::string::npos)
        << outcome.message;
}

// A calculator that falls silent partway through a large object is given up on a fixed time
// after its last answer, not at the end of the time the whole object would take on the line.
TEST_P(Silent, PartwayIsGivenUpOnTheAnswerTimeAfterItsLastAnswer) {
    TempDir dir;
    LinePair line(dir);
    dir.Dir("in");
    const bool kermit = GetParam() == TransferProtocol::Kermit;
    FarProcess receiver(
        kermit ? std::vector<std::string>{"python3", StandIn, "kermit", line.far,
                                          dir.path() + "/in", "--stop-after", "3"}
               : std::vector<std::string>{"python3", StandIn, "xmodem", line.far,
                                          dir.path() + "/received", "--stop-after", "2"},
        dir.path());
    TransferRequest request = Request(line.port, {{"CAT", BinaryObject(400)}});
    request.protocol = GetParam();
    request.answerSeconds = 2;
    ASSERT_GT(TransferTimeLimit(request, request.objects.front().bytes.size()), 200);

    const auto start = std::chrono::steady_clock::now();
    const TransferOutcome outcome = SendWithin(request);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();

    EXPECT_LE(seconds, 15) << outcome.message;
    EXPECT_NE(outcome.message.find(" bytes of CAT"), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("IOPAR"), std::string::npos) << outcome.message;
}

TEST(Cancel, IsAFailureThatEndsOurChildAndSaysPressAttn) {
    TempDir dir;
    LinePair line(dir);
    TransferRequest request = Request(line.port, {{"CAT", AsciiObject()}});
    request.answerSeconds = 20;
    // The signal comes half a second after our kermit runs, as a Ctrl+C would.
    const std::string port = line.port;
    std::chrono::steady_clock::time_point signalled;
    std::thread canceller([&port, &signalled] {
        AwaitKermits(port, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        signalled = std::chrono::steady_clock::now();
        kill(getpid(), SIGTERM);
    });

    const TransferOutcome outcome = SendToCalculator(request);
    const auto returned = std::chrono::steady_clock::now();
    canceller.join();

    EXPECT_FALSE(outcome.sent);
    // Well within the answer time: the kermit is ended at once, killed two seconds on at most.
    EXPECT_LT(returned - signalled, std::chrono::seconds(6));
    EXPECT_NE(outcome.message.find("cancelled"), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("ATTN"), std::string::npos) << outcome.message;
    EXPECT_EQ(KermitsOn(port), 0);
}

TEST(Port, LockedByAnotherProcessIsSaidAsKermitSaysIt) {
    TempDir dir;
    LinePair line(dir);
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(line.port.c_str(), resolved), nullptr);
    const std::string lock =
        "/var/lock/LCK.." + std::filesystem::path(resolved).filename().string();
    const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) GTEST_SKIP() << "cannot write " << lock;
    const std::string holder = std::to_string(line.socat.pid());
    const std::string text = std::string(10 - holder.size(), ' ') + holder + "\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);

    for (TransferProtocol protocol : {TransferProtocol::Kermit, TransferProtocol::XModem}) {
        TransferRequest request = Request(line.port, {{"CAT", BinaryObject(1)}});
        request.protocol = protocol;
        const TransferOutcome outcome = SendWithin(request);
        EXPECT_NE(outcome.message.find("Locked by process " + holder), std::string::npos)
            << outcome.message;
        EXPECT_NE(outcome.message.find("/var/lock"), std::string::npos) << outcome.message;
    }
    unlink(lock.c_str());
}

TEST(Port, ThatIsNotThereOrNotASerialPortIsSaidSo) {
    TempDir dir;
    const std::string file = dir.File("plain", "x");
    const struct {
        std::string port;
        const char* said;
    } cases[] = {{dir.path() + "/ttyNONE", "no such port"}, {file, "is not a serial port"}};
    for (const auto& c : cases) {
        for (TransferProtocol protocol : {TransferProtocol::Kermit, TransferProtocol::XModem}) {
            TransferRequest request = Request(c.port, {{"CAT", BinaryObject(1)}});
            request.protocol = protocol;
            const TransferOutcome outcome = SendToCalculator(request);
            EXPECT_FALSE(outcome.sent);
            EXPECT_NE(outcome.message.find(c.said), std::string::npos) << outcome.message;
        }
    }
}

TEST(Programs, ThatAreMissingAreNamedWithTheirPackage) {
    TempDir dir;
    LinePair line(dir);
    const std::string path = std::getenv("PATH");
    setenv("PATH", dir.Dir("empty").c_str(), 1);
    const struct {
        TransferProtocol protocol;
        const char* said;
    } cases[] = {{TransferProtocol::Kermit, "ckermit"}, {TransferProtocol::XModem, "lrzsz"}};
    for (const auto& c : cases) {
        TransferRequest request = Request(line.port, {{"CAT", BinaryObject(1)}});
        request.protocol = c.protocol;
        const TransferOutcome outcome = SendToCalculator(request);
        EXPECT_FALSE(outcome.sent);
        EXPECT_NE(outcome.message.find(c.said), std::string::npos) << outcome.message;
    }
    setenv("PATH", path.c_str(), 1);
}

}  // namespace
