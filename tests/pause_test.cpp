/* pause_test.cpp - the wait for a key at the end of a run. On a pseudo-terminal
 * the program waits after its report until a key arrives, ends with status 0
 * whatever the key (Ctrl-C included), ignores keys typed before the wait, and
 * leaves the terminal's settings as it found them. Behind pipes that stay
 * open, the prompt shows before the line is read, the report and the wait
 * text before the wait, and the wait lasts until a byte arrives. */

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "expected_texts.h"

namespace {

/* The report on the line A(B): "Pre-order of bt:AB", "In-order of bt:BA",
 * "Post-order of bt:BA", "Height of bt:2", "Node count of bt:2", "Leaf count
 * of bt:1". */
const std::string ReportOfAB = texts::PreLabel + "AB\n" + texts::InLabel + "BA\n" +
                               texts::PostLabel + "BA\n" + texts::HeightLabel + "2\n" +
                               texts::NodesLabel + "2\n" + texts::LeavesLabel + "1\n";
const std::string &Prompt = texts::Prompt;
const std::string &PauseText = texts::WaitText;

/* Reads what the program prints on 'fd' (a terminal's master side or a pipe)
 * into 'out' until it holds 'wanted', for at most ten seconds. */
bool ReadUntil(int fd, std::string &out, const std::string &wanted)
{
    for (int waited = 0; waited < 10000; waited += 50) {
        if (out.find(wanted) != std::string::npos)
            return true;
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buf[256];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                return false;
            out.append(buf, static_cast<size_t>(n));
        }
    }
    return false;
}

/* Whatever is left to read on 'fd': all until its end, or until nothing more
 * comes for a tenth of a second. */
std::string Rest(int fd)
{
    std::string out;
    struct pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

/* Waits up to ten seconds for 'pid' to end; kills it if it does not. */
bool Ended(pid_t pid, int &status)
{
    for (int waited = 0; waited < 10000; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

/* Whether 'pid' is still running a fifth of a second from now; one that has
 * ended is left to be reaped by Ended. */
bool StillWaiting(pid_t pid)
{
    usleep(200000);
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void ExpectExitedWithZero(pid_t pid)
{
    int status = 0;
    ASSERT_TRUE(Ended(pid, status)) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

bool SameSettings(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

/* A line typed into a pipe, and what it is read as. */
struct PipedLine {
    const char *name;
    std::string line;
};

void PrintTo(const PipedLine &l, std::ostream *os)
{
    *os << l.name;
}

class PauseBehindPipes : public testing::TestWithParam<PipedLine> {};

TEST_P(PauseBehindPipes, PromptBeforeTheReadReportBeforeTheWaitWaitUntilAByte)
{
    /* A program that ended too early would make the writes below raise it. */
    signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execl(BTREE_PROGRAM, BTREE_PROGRAM, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);

    const PipedLine &piped = GetParam();
    const std::string &line = piped.line;
    std::string got;
    EXPECT_TRUE(ReadUntil(out[0], got, Prompt)) << "no prompt before the line is typed";
    ASSERT_EQ(write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    EXPECT_TRUE(ReadUntil(out[0], got, Prompt + ReportOfAB + PauseText))
        << "no report and wait text before the wait";
    EXPECT_TRUE(StillWaiting(pid));
    EXPECT_EQ(write(in[1], "x", 1), 1);
    ExpectExitedWithZero(pid);
    EXPECT_EQ(Rest(out[0]), "\n");

    close(in[1]);
    close(out[0]);
}

const PipedLine PipedLines[] = {
    {"Line", "A(B)\n"},
    /* 99 bytes that build A(B), then bytes of the same line that are never
     * read: they are not the key the wait asks for. */
    {"LineOver99Bytes", "A(B)" + std::string(95, ')') + "ZZZ\n"},
};

INSTANTIATE_TEST_SUITE_P(Pause, PauseBehindPipes, testing::ValuesIn(PipedLines),
                         [](const testing::TestParamInfo<PipedLine> &row) {
                             return std::string(row.param.name);
                         });

/* A pseudo-terminal for the program to run on, and the checks that it leaves
 * the terminal as it found it. */
class Terminal : public testing::Test {
  protected:
    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave_name = ptsname(master);
        /* Held open to set and read the terminal's settings around the run. */
        slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0);
        ASSERT_EQ(tcgetattr(slave, &before), 0);
    }

    void TearDown() override
    {
        close(slave);
        close(master);
    }

    /* Starts btree with the terminal as its controlling terminal, so that a
     * Ctrl-C there would reach it as a signal if the program let it. The
     * terminal is its standard error, and its standard output unless 'out'
     * is another file descriptor; its standard input is the terminal opened
     * with 'in_flags'. */
    pid_t Start(int in_flags = O_RDWR, int out = -1)
    {
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            int fd = open(slave_name.c_str(), O_RDWR);
            int in_fd = in_flags == O_RDWR ? fd : open(slave_name.c_str(), in_flags);
            if (fd < 0 || in_fd < 0)
                _exit(127);
            dup2(in_fd, 0);
            dup2(out < 0 ? fd : out, 1);
            dup2(fd, 2);
            execl(BTREE_PROGRAM, BTREE_PROGRAM, static_cast<char *>(nullptr));
            _exit(127);
        }
        return pid;
    }

    void ExpectLeftAsFound()
    {
        termios after;
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_TRUE(SameSettings(before, after));
        /* Nothing of a key is left behind for whatever reads the terminal
         * next (with VMIN 0 an empty terminal reads as 0 bytes). */
        ASSERT_EQ(fcntl(slave, F_SETFL, O_NONBLOCK), 0);
        char left;
        EXPECT_LE(read(slave, &left, 1), 0);
    }

    int master = -1;
    int slave = -1;
    std::string slave_name;
    termios before = {};
};

struct Wait {
    const char *name;
    std::string key;   /* pressed once the wait text shows */
    std::string ahead; /* typed right after the line, before the wait began */
    bool vmin0;        /* the terminal as an earlier program may leave it:
                        * not canonical, and a read returns at once (VMIN 0) */
};

void PrintTo(const Wait &w, std::ostream *os)
{
    *os << w.name;
}

class PauseOnTerminal : public Terminal, public testing::WithParamInterface<Wait> {};

TEST_P(PauseOnTerminal, WaitsForOneKeyAndRestoresTheTerminal)
{
    const Wait &w = GetParam();
    if (w.vmin0) {
        termios left = before;
        left.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        left.c_cc[VMIN] = 0;
        left.c_cc[VTIME] = 0;
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &left), 0);
        ASSERT_EQ(tcgetattr(slave, &before), 0);
    }
    /* Typed before the start, so that the line is there for a read that
     * does not wait, and whatever is typed ahead comes before the wait. */
    const std::string typed = "A(B)\n" + w.ahead;
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    pid_t pid = Start();
    ASSERT_GE(pid, 0);

    std::string out;
    ASSERT_TRUE(ReadUntil(master, out, PauseText)) << out;
    EXPECT_TRUE(StillWaiting(pid));

    ASSERT_EQ(write(master, w.key.data(), w.key.size()), static_cast<ssize_t>(w.key.size()));
    std::string rest;
    EXPECT_TRUE(ReadUntil(master, rest, "\r\n"));
    ExpectExitedWithZero(pid);
    /* The key is not echoed; the line feed after it is all that follows. */
    EXPECT_EQ(rest, "\r\n");
    ExpectLeftAsFound();
}

const Wait Waits[] = {
    {"Letter", "x", "", false},           /* a plain key */
    {"CtrlC", "\x03", "", false},         /* interrupts, if the signal keys are left on */
    {"CtrlBackslash", "\x1c", "", false}, /* quits, likewise */
    {"CtrlS", "\x13", "", false},         /* stops output, if flow control is left on */
    {"ArrowKey", "\x1b[A", "", false},    /* one key, several bytes */
    /* Keys pressed while the report was being printed, a whole line and one
     * key more, are not the key the wait asks for. */
    {"KeysTypedAhead", "x", "yes\nn", false},
    {"TerminalLeftWithVmin0", "x", "", true},
};

INSTANTIATE_TEST_SUITE_P(Pause, PauseOnTerminal, testing::ValuesIn(Waits),
                         [](const testing::TestParamInfo<Wait> &row) {
                             return std::string(row.param.name);
                         });

/* As in "btree | iconv": the terminal is standard input only. */
TEST_F(Terminal, OutputPipedOneKeyWithoutEnterEndsTheWaitUnechoed)
{
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    pid_t pid = Start(O_RDWR, out[1]);
    ASSERT_GE(pid, 0);
    close(out[1]);

    std::string piped;
    EXPECT_TRUE(ReadUntil(out[0], piped, Prompt)) << "no prompt before the line is typed";
    ASSERT_EQ(write(master, "A(B)\n", 5), 5);
    ASSERT_TRUE(ReadUntil(out[0], piped, Prompt + ReportOfAB + PauseText));
    EXPECT_TRUE(StillWaiting(pid));
    ASSERT_EQ(write(master, "x", 1), 1);
    ExpectExitedWithZero(pid);
    EXPECT_EQ(Rest(out[0]), "\n");
    /* The terminal shows the line as it was typed, and nothing of the key. */
    EXPECT_EQ(Rest(master), "A(B)\r\n");
    ExpectLeftAsFound();
    close(out[0]);
}

/* A terminal opened for writing only: it is a terminal, its settings can be
 * read and set, but every read fails (EBADF), as reads of a terminal that
 * has gone away fail (EIO). The wait ends instead of retrying for ever. */
TEST_F(Terminal, AFailingReadEndsTheWait)
{
    pid_t pid = Start(O_WRONLY);
    ASSERT_GE(pid, 0);
    std::string out;
    EXPECT_TRUE(ReadUntil(master, out, PauseText + "\r\n")) << out;
    ExpectExitedWithZero(pid);
    ExpectLeftAsFound();
}

} // namespace
