/* pause_test.cpp - the wait for a key at the end of a run.
 *
 * On a pseudo-terminal, btree runs as a shell's job does: in its own
 * foreground process group, its parent a stand-in shell in the same session.
 * It waits after its report until a key arrives, in raw mode on a copy of the
 * terminal's settings; it ends with status 0 whatever the key (Ctrl-C
 * included), ignores keys typed before the wait, and leaves the terminal's
 * settings as it found them. A signal that ends or stops it during the wait
 * restores the settings first; continued in the foreground it waits in raw
 * mode again, in the background it leaves the terminal alone. Stop and
 * continue signals act as for a program without handlers however close
 * together they come. Behind pipes that stay open, the prompt shows before
 * the line is read, the report and the wait text before the wait, and the
 * wait lasts until a byte arrives, takes that one byte and writes its line
 * end only then. A non-blocking standard input is waited on, without
 * spinning, and left non-blocking. An output whose reader has gone changes
 * nothing of the run's end. */

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "expected_texts.h"

namespace {

using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

/* The report on the line A(B): "Pre-order of bt:AB", "In-order of bt:BA",
 * "Post-order of bt:BA", "Height of bt:2", "Node count of bt:2", "Leaf count
 * of bt:1". */
const std::string ReportOfAB = texts::PreLabel + "AB\n" + texts::InLabel + "BA\n" +
                               texts::PostLabel + "BA\n" + texts::HeightLabel + "2\n" +
                               texts::NodesLabel + "2\n" + texts::LeavesLabel + "1\n";
const std::string &Prompt = texts::Prompt;
const std::string &PauseText = texts::WaitText;

std::string Why(const char *call)
{
    return std::string(call) + ": " + std::strerror(errno);
}

/* A file descriptor, closed when it goes out of scope. */
class Fd {
  public:
    Fd() = default;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        Close();
    }
    int get() const
    {
        return fd_;
    }
    void Reset(int fd)
    {
        Close();
        fd_ = fd;
    }
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

/* Every descriptor the tests open is closed in the programs they start, so
 * that btree gets its three standard descriptors and no others. */
AssertionResult CloseOnExec(const Fd &fd, const char *what)
{
    if (fd.get() < 0)
        return AssertionFailure() << Why(what);
    int flags = fcntl(fd.get(), F_GETFD);
    if (flags < 0 || fcntl(fd.get(), F_SETFD, flags | FD_CLOEXEC) != 0)
        return AssertionFailure() << Why("fcntl");
    return AssertionSuccess();
}

AssertionResult MakePipe(Fd &read_end, Fd &write_end)
{
    int ends[2];
    if (pipe(ends) != 0)
        return AssertionFailure() << Why("pipe");
    read_end.Reset(ends[0]);
    write_end.Reset(ends[1]);
    AssertionResult ok = CloseOnExec(read_end, "pipe");
    return ok ? CloseOnExec(write_end, "pipe") : ok;
}

/* In a child, after fork: makes 'in', 'out' and 'err' its standard
 * descriptors, closes every other one (those this test inherited too), and
 * runs btree there as a shell that traps nothing leaves it, whatever this
 * test inherited: every signal at its default action but 'ignored' (if not
 * 0, as under trap ''), none held back, and no core dumps. A 'stand_in'
 * shell command runs in btree's place, for the harness's checks of itself. */
[[noreturn]] void ExecBtree(int in, int out, int err, int ignored = 0,
                            const char *stand_in = nullptr, int held = 0)
{
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(126);
    long open_max = sysconf(_SC_OPEN_MAX);
    if (open_max < 0 || open_max > 65536)
        open_max = 65536;
    for (int fd = 3; fd < open_max; fd++)
        (void)close(fd);
    /* Those the C library keeps for itself refuse, which is as well. */
    for (int sig = 1; sig < NSIG; sig++)
        if (sig != SIGKILL && sig != SIGSTOP)
            (void)signal(sig, SIG_DFL);
    if (ignored != 0)
        (void)signal(ignored, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    if (held != 0)
        sigaddset(&none, held);
    (void)sigprocmask(SIG_SETMASK, &none, nullptr);
    struct rlimit no_core = {0, 0};
    (void)setrlimit(RLIMIT_CORE, &no_core);
    if (stand_in != nullptr)
        execl("/bin/sh", "sh", "-c", stand_in, static_cast<char *>(nullptr));
    else
        execl(BTREE_PROGRAM, BTREE_PROGRAM, static_cast<char *>(nullptr));
    _exit(127);
}

/* How a program ended, or stopped, in words. */
std::string Describe(int status)
{
    std::ostringstream s;
    if (WIFEXITED(status))
        s << "exited with " << WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        s << "killed by signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status)) << ")";
    else if (WIFSTOPPED(status))
        s << "stopped by signal " << WSTOPSIG(status) << " (" << strsignal(WSTOPSIG(status)) << ")";
    else
        s << "status " << status;
    return s.str();
}

const std::string ExitedWithZero = "exited with 0";

std::string KilledBy(int sig)
{
    return "killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
}

std::string StoppedBy(int sig)
{
    return "stopped by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
}

/* A child process, killed and reaped when it goes out of scope unless it has
 * been reaped before, so that a failed check leaves nothing running. */
class Child {
  public:
    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }

    /* Forks; returns true in the child. */
    AssertionResult Fork(bool &in_child)
    {
        pid = fork();
        if (pid < 0)
            return AssertionFailure() << Why("fork");
        in_child = pid == 0;
        return AssertionSuccess();
    }

    /* How it ended, within ten seconds; "still running" if not. */
    std::string End()
    {
        for (int waited = 0; waited < 10000; waited += 10) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return Describe(status);
            }
            if (r < 0)
                return Why("waitpid");
            usleep(10000);
        }
        return "still running";
    }

    /* Whether it is still running a fifth of a second from now; one that has
     * ended is left to be reaped by End. */
    bool Running() const
    {
        usleep(200000);
        siginfo_t info = {};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    pid_t pid = -1;
};

/* Reads what the program prints on 'fd' (a terminal's master side or a pipe)
 * into 'out' until it holds 'wanted', for at most ten seconds (or
 * 'limit_ms'). */
bool ReadUntil(int fd, std::string &out, const std::string &wanted, int limit_ms = 10000)
{
    for (int waited = 0; waited < limit_ms; waited += 50) {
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

AssertionResult WriteAll(int fd, const std::string &bytes)
{
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return AssertionFailure() << Why("write");
    return AssertionSuccess();
}

/* What /proc shows of a running process: its state ('S' asleep, as in a
 * wait for input; 'T' stopped; '?' if it cannot be read) and the CPU time it
 * has used, in clock ticks. */
struct ProcStat {
    char state = '?';
    long ticks = -1;
};

ProcStat StatOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ProcStat stat;
    size_t name_end = all.rfind(')');
    if (name_end == std::string::npos)
        return stat;
    std::istringstream fields(all.substr(name_end + 1));
    std::string field;
    long utime = 0;
    for (int i = 0; fields >> field; i++) {
        if (i == 0)
            stat.state = field[0];
        else if (i == 11)
            utime = std::stol(field);
        else if (i == 12)
            stat.ticks = utime + std::stol(field);
    }
    return stat;
}

/* A wait that polls in a loop instead of sleeping until its input is ready
 * uses up a CPU: over the third of a second or more that the tests wait, a
 * wait that sleeps uses next to nothing after its start. */
AssertionResult DidNotSpin(pid_t pid)
{
    const long most = sysconf(_SC_CLK_TCK) / 10;
    ProcStat stat = StatOf(pid);
    if (stat.ticks < 0 || stat.ticks > most)
        return AssertionFailure() << "btree used " << stat.ticks
                                  << " clock ticks waiting, more than " << most;
    return AssertionSuccess();
}

AssertionResult SetNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return AssertionFailure() << Why("fcntl");
    return AssertionSuccess();
}

/* Whether the open file 'fd' shares with btree is still non-blocking: the
 * flags belong to every process that holds it, and btree leaves them. */
AssertionResult StillNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return AssertionFailure() << Why("fcntl");
    if ((flags & O_NONBLOCK) == 0)
        return AssertionFailure() << "btree cleared O_NONBLOCK on its standard input";
    return AssertionSuccess();
}

/* Starts btree with its standard input and output pipes of the test's and
 * its standard error the test's own: the test writes btree's input at
 * 'in_write' and reads its output at 'out_read'. 'in_read' stays open here,
 * so that what btree leaves in the pipe can be read after it has ended. */
AssertionResult StartBehindPipes(Child &btree, Fd &in_read, Fd &in_write, Fd &out_read,
                                 bool nonblocking = false)
{
    Fd out_write;
    AssertionResult step = MakePipe(in_read, in_write);
    if (step)
        step = MakePipe(out_read, out_write);
    if (step && nonblocking)
        step = SetNonBlocking(in_read.get());
    bool in_child = false;
    if (step)
        step = btree.Fork(in_child);
    if (step && in_child)
        ExecBtree(in_read.get(), out_write.get(), STDERR_FILENO);
    return step;
}

/* A line typed into a pipe, in pieces that arrive a while apart, and how
 * the pipe is read. */
struct PipedLine {
    const char *name;
    std::vector<std::string> pieces;
    bool nonblocking = false; /* standard input is an O_NONBLOCK pipe */
};

void PrintTo(const PipedLine &l, std::ostream *os)
{
    *os << l.name;
}

class PauseBehindPipes : public testing::TestWithParam<PipedLine> {};

/* The wait behind pipes as at a console: its text, then (once a key is
 * typed) the line end; the key is one byte and the next one is left in the
 * pipe for whoever reads it next. */
TEST_P(PauseBehindPipes, PromptBeforeTheReadReportBeforeTheWaitWaitUntilAByte)
{
    /* A program that ended too early would make the writes below raise it. */
    signal(SIGPIPE, SIG_IGN);
    const PipedLine &piped = GetParam();
    Fd in_read;
    Fd in_write;
    Fd out_read;
    Child btree;
    ASSERT_TRUE(StartBehindPipes(btree, in_read, in_write, out_read, piped.nonblocking));

    std::string got;
    EXPECT_TRUE(ReadUntil(out_read.get(), got, Prompt)) << "no prompt before the line is typed";
    for (const std::string &piece : piped.pieces) {
        ASSERT_TRUE(WriteAll(in_write.get(), piece));
        usleep(20000);
    }
    EXPECT_TRUE(ReadUntil(out_read.get(), got, Prompt + ReportOfAB + PauseText))
        << "no report and wait text before the wait";
    EXPECT_TRUE(btree.Running());
    EXPECT_TRUE(DidNotSpin(btree.pid));
    /* Nothing after the text until a key comes. */
    EXPECT_EQ(got + Rest(out_read.get()), Prompt + ReportOfAB + PauseText);
    EXPECT_TRUE(WriteAll(in_write.get(), "xy"));
    EXPECT_EQ(btree.End(), ExitedWithZero);
    EXPECT_EQ(Rest(out_read.get()), "\n");
    EXPECT_EQ(Rest(in_read.get()), "y") << "the byte after the key was not left in the pipe";
    if (piped.nonblocking) {
        EXPECT_TRUE(StillNonBlocking(in_read.get()));
    }
}

const PipedLine PipedLines[] = {
    {"Line", {"A(B)\n"}},
    /* 99 bytes that build A(B), then bytes of the same line that are never
     * read: they are not the key the wait asks for. */
    {"LineOver99Bytes", {"A(B)" + std::string(95, ')') + "ZZZ\n"}},
    /* A NUL ends the notation, not the read, which goes on to the line feed
     * however the line arrives: no byte of it is the key. */
    {"NulInALineThatArrivesInPieces", {std::string("A(B\0", 4), "C)", "\n"}},
    /* The line is read through a buffer: bytes written with it, after its
     * line feed, are read with it and lost, so neither is the key; the key
     * is the first byte written after them. */
    {"BytesWrittenWithTheLine", {"A(B)\nkz"}},
    /* As another program sharing the pipe can leave it: each read finds
     * nothing yet, which is not the end of input; the line and the key are
     * waited for still. */
    {"NonBlockingPipe", {"A(", "B)\n"}, true},
};

INSTANTIATE_TEST_SUITE_P(Pause, PauseBehindPipes, testing::ValuesIn(PipedLines),
                         [](const testing::TestParamInfo<PipedLine> &row) {
                             return std::string(row.param.name);
                         });

/* As a pipe that another program left non-blocking and then closes: the
 * reads that find nothing yet, in the line and in the wait, wait without
 * spinning, and the end of the pipe, once the wait has found nothing yet,
 * ends the wait. */
TEST(Pause, NonBlockingPipeThatEndsEndsTheRun)
{
    Fd in_read;
    Fd in_write;
    Fd out_read;
    Child btree;
    ASSERT_TRUE(StartBehindPipes(btree, in_read, in_write, out_read, true));

    std::string got;
    EXPECT_TRUE(ReadUntil(out_read.get(), got, Prompt)) << "no prompt before the line is typed";
    for (const char *piece : {"A(", "B)\n"}) {
        ASSERT_TRUE(WriteAll(in_write.get(), piece));
        usleep(300000);
    }
    EXPECT_TRUE(DidNotSpin(btree.pid));
    in_write.Close();
    EXPECT_EQ(btree.End(), ExitedWithZero);
    EXPECT_EQ(got + Rest(out_read.get()), Prompt + ReportOfAB + PauseText + "\n");
}

/* As in "(echo 'A(B)'; sleep 60) | btree": a signal during the wait (here
 * SIGINT, as Ctrl-C at the terminal sends it) ends btree as it would any
 * program. */
TEST(Pause, BehindPipesASignalEndsTheWait)
{
    Fd in_read;
    Fd in_write;
    Fd out_read;
    Child btree;
    ASSERT_TRUE(StartBehindPipes(btree, in_read, in_write, out_read));
    ASSERT_TRUE(WriteAll(in_write.get(), "A(B)\n"));
    std::string got;
    ASSERT_TRUE(ReadUntil(out_read.get(), got, Prompt + ReportOfAB + PauseText)) << got;
    ASSERT_EQ(kill(btree.pid, SIGINT), 0) << Why("kill");
    EXPECT_EQ(btree.End(), KilledBy(SIGINT));
}

/* As in "btree < file | head -n 1" once head has gone: every write fails, the
 * run goes on to its end and its status is 0, not death by SIGPIPE. */
TEST(Pause, ClosedOutputFromAFileEndsWithZero)
{
    Fd in;
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr) << Why("tmpfile");
    in.Reset(dup(fileno(file)));
    fclose(file);
    ASSERT_TRUE(CloseOnExec(in, "dup"));
    ASSERT_TRUE(WriteAll(in.get(), "A(B)\n"));
    ASSERT_EQ(lseek(in.get(), 0, SEEK_SET), 0) << Why("lseek");
    Fd out_read;
    Fd out_write;
    ASSERT_TRUE(MakePipe(out_read, out_write));
    out_read.Close();

    Child btree;
    bool in_child = false;
    ASSERT_TRUE(btree.Fork(in_child));
    if (in_child)
        ExecBtree(in.get(), out_write.get(), STDERR_FILENO);
    EXPECT_EQ(btree.End(), ExitedWithZero);
}

/* The terminal's settings, field by field, so that a failed comparison shows
 * which differ. */
std::string Describe(const termios &t)
{
    std::ostringstream s;
    s << std::oct << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag
      << " lflag " << t.c_lflag << std::dec << " speeds " << cfgetispeed(&t) << '/'
      << cfgetospeed(&t) << " cc" << std::hex;
    for (cc_t c : t.c_cc)
        s << ' ' << static_cast<unsigned>(c);
    return s.str();
}

/* What the wait is to run with: the settings it found, with single-byte reads
 * that do not wait for a line, no echo, no signal keys, no flow control and
 * no CR translation, and nothing else changed. */
termios RawOf(const termios &found)
{
    termios raw = found;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

/* How btree is started on the terminal. */
struct JobSetup {
    int in_flags = O_RDWR; /* how its standard input is opened */
    int out = -1;          /* its standard output, if not the terminal */
    int err = -1;          /* its standard error, likewise */
    int ignored = 0;       /* a signal ignored when it starts, as by trap '' */
    bool own_group = true; /* its own process group, as a shell's job; else
                            * in the session leader's, an orphaned group */
    /* A shell command run in its place, for the harness's checks. */
    const char *stand_in = nullptr;
    /* The session's controlling terminal, if not the one btree is given. */
    const char *controlling = nullptr;
    int in = -1;  /* a descriptor of the test's for its standard input, if
                   * not one of its own on the terminal */
    int held = 0; /* a signal its caller holds back when it starts */
    /* In the background from the start: the terminal is given to another
     * process group, as when the shell that started it has gone. */
    bool background = false;
};

/* In the stand-in shell's child, after fork: btree, as the job's 'setup' asks
 * for, on the terminal named 'tty_name', which is the controlling terminal
 * 'tty' unless the setup names another. */
[[noreturn]] void ExecJob(int tty, const char *tty_name, const JobSetup &setup)
{
    if (setup.own_group && (setpgid(0, 0) != 0 || tcsetpgrp(tty, getpid()) != 0))
        _exit(104);
    int io = tty;
    if (setup.controlling != nullptr) {
        io = open(tty_name, O_RDWR | O_NOCTTY);
        if (io < 0)
            _exit(105);
    }
    int in = setup.in < 0 ? io : setup.in;
    if (setup.in < 0 && setup.in_flags != O_RDWR) {
        in = open(tty_name, setup.in_flags | O_NOCTTY);
        if (in < 0)
            _exit(105);
    }
    ExecBtree(in, setup.out < 0 ? io : setup.out, setup.err < 0 ? io : setup.err, setup.ignored,
              setup.stand_in, setup.held);
}

/* The stand-in shell's work once btree runs as its job 'pid': each change of
 * btree's state reported on 'events'; on 'control' "f" continues it in the
 * foreground, "b" in the background; the end of 'control' kills it. A job
 * in a process group of its own is signalled whole, as shells do, so that a
 * stand-in pipeline is continued and killed with all its processes. */
[[noreturn]] void ServeJob(pid_t pid, int tty, int control, int events)
{
    const pid_t job = getpgid(pid) == pid ? -pid : pid;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG | WUNTRACED) == pid) {
            if (write(events, &status, sizeof status) != sizeof status)
                _exit(107);
            if (!WIFSTOPPED(status))
                _exit(0);
        }
        struct pollfd p = {control, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0)
            continue;
        char command = 0;
        if (read(control, &command, 1) != 1) {
            kill(job, SIGKILL);
            waitpid(pid, &status, 0);
            _exit(0);
        }
        (void)tcsetpgrp(tty, command == 'f' ? pid : getpgrp());
        kill(job, SIGCONT);
    }
}

/* In the stand-in shell, after fork: a new session on the terminal
 * 'tty_name' (or the one the setup names as controlling), with btree started
 * in it as a job, its pid reported on 'events' before ServeJob takes over. */
[[noreturn]] void RunShell(const char *tty_name, const JobSetup &setup, int control, int events)
{
    /* A shell's own job control signals are ignored, so that giving the
     * terminal to a job and back does not stop it. */
    (void)signal(SIGTSTP, SIG_IGN);
    (void)signal(SIGTTIN, SIG_IGN);
    (void)signal(SIGTTOU, SIG_IGN);
    if (setsid() < 0)
        _exit(101);
    int tty = open(setup.controlling != nullptr ? setup.controlling : tty_name, O_RDWR | O_NOCTTY);
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0)
        _exit(102);
    pid_t pid = fork();
    if (pid < 0)
        _exit(103);
    if (pid == 0)
        ExecJob(tty, tty_name, setup);
    if (setup.own_group) {
        /* As shells do, on both sides: whichever runs first. */
        (void)setpgid(pid, pid);
        (void)tcsetpgrp(tty, pid);
    }
    if (setup.background) {
        /* A process of the shell's that holds the terminal meanwhile, in a
         * group of its own; it ends when the shell goes. */
        pid_t shell = getpid();
        pid_t holder = fork();
        if (holder == 0) {
            (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != shell)
                _exit(0);
            (void)setpgid(0, 0);
            for (;;)
                pause();
        }
        if (holder < 0 || setpgid(holder, holder) != 0 || tcsetpgrp(tty, holder) != 0)
            _exit(108);
    }
    if (write(events, &pid, sizeof pid) != sizeof pid)
        _exit(106);
    ServeJob(pid, tty, control, events);
}

/* btree run on a terminal as a shell's job, with the stand-in shell above as
 * its parent. Going out of scope kills both and reaps the shell. */
class Job {
  public:
    Job() = default;
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;
    ~Job()
    {
        if (pid > 0 && !ended_)
            kill(pid, SIGKILL);
        control_.Close();
    }

    AssertionResult Start(const std::string &tty_name, const JobSetup &setup = JobSetup())
    {
        Fd control_read;
        Fd events_write;
        AssertionResult ok = MakePipe(control_read, control_);
        if (ok)
            ok = MakePipe(events_, events_write);
        if (!ok)
            return ok;
        bool in_child = false;
        ok = shell_.Fork(in_child);
        if (!ok)
            return ok;
        if (in_child) {
            close(control_.get());
            close(events_.get());
            RunShell(tty_name.c_str(), setup, control_read.get(), events_write.get());
        }
        events_write.Close();
        if (!Next(&pid, sizeof pid, 10000))
            return AssertionFailure()
                   << "the stand-in shell did not start btree: it " << shell_.End();
        return AssertionSuccess();
    }

    /* The next change of state within ten seconds: how btree ended or what
     * stopped it; "none" if nothing changed. */
    std::string Next()
    {
        int status = 0;
        if (!Next(&status, sizeof status, 10000))
            return "none";
        ended_ = !WIFSTOPPED(status);
        return Describe(status);
    }

    /* Whether it is still waiting a fifth of a second from now: neither ended
     * nor stopped. */
    AssertionResult Waiting()
    {
        int status = 0;
        if (!Next(&status, sizeof status, 200))
            return AssertionSuccess();
        ended_ = !WIFSTOPPED(status);
        return AssertionFailure() << "btree " << Describe(status);
    }

    AssertionResult Signal(int sig) const
    {
        if (kill(pid, sig) != 0)
            return AssertionFailure() << Why("kill");
        return AssertionSuccess();
    }

    /* As "fg" and "bg" do: continues it with the terminal given to it, or
     * kept by the shell. */
    AssertionResult Foreground()
    {
        return WriteAll(control_.get(), "f");
    }
    AssertionResult Background()
    {
        return WriteAll(control_.get(), "b");
    }

    pid_t pid = -1;

  private:
    bool Next(void *into, size_t size, int timeout_ms)
    {
        struct pollfd p = {events_.get(), POLLIN, 0};
        return poll(&p, 1, timeout_ms) > 0 &&
               read(events_.get(), into, size) == static_cast<ssize_t>(size);
    }

    Child shell_;
    Fd control_;
    Fd events_;
    bool ended_ = false;
};

/* Opens a new pseudo-terminal: its master side in 'master', the name of the
 * side a program runs on in 'name'. */
AssertionResult OpenTerminal(Fd &master, std::string &name)
{
    master.Reset(posix_openpt(O_RDWR | O_NOCTTY));
    AssertionResult ok = CloseOnExec(master, "posix_openpt");
    if (!ok)
        return ok;
    if (grantpt(master.get()) != 0)
        return AssertionFailure() << Why("grantpt");
    if (unlockpt(master.get()) != 0)
        return AssertionFailure() << Why("unlockpt");
    const char *slave_name = ptsname(master.get());
    if (slave_name == nullptr)
        return AssertionFailure() << Why("ptsname");
    name = slave_name;
    return AssertionSuccess();
}

/* A pipe of one page, filled but for 'room' bytes, so that a write of
 * btree's that does not fit waits there until the test reads. */
AssertionResult FullPipe(Fd &read_end, Fd &write_end, size_t room, std::string &filler)
{
    AssertionResult ok = MakePipe(read_end, write_end);
    if (!ok)
        return ok;
    int size = fcntl(write_end.get(), F_SETPIPE_SZ, 4096);
    if (size < 0)
        return AssertionFailure() << Why("fcntl F_SETPIPE_SZ");
    filler.assign(static_cast<size_t>(size) - room, '.');
    return WriteAll(write_end.get(), filler);
}

/* A pseudo-terminal for the program to run on, and the checks that it leaves
 * the terminal as it found it. */
class Terminal : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenTerminal(master, slave_name));
        /* Held open to set and read the terminal's settings around the run. */
        slave.Reset(open(slave_name.c_str(), O_RDWR | O_NOCTTY));
        ASSERT_TRUE(CloseOnExec(slave, "open"));
        ASSERT_EQ(tcgetattr(slave.get(), &before), 0) << Why("tcgetattr");
    }

    std::string Settings()
    {
        termios now = {};
        if (tcgetattr(slave.get(), &now) != 0)
            return Why("tcgetattr");
        return Describe(now);
    }

    /* Whether the terminal comes to hold 'wanted' within ten seconds (or
     * 'limit_ms'). */
    AssertionResult SettingsBecome(const termios &wanted, int limit_ms = 10000)
    {
        std::string now;
        for (int waited = 0; waited < limit_ms; waited += 10) {
            now = Settings();
            if (now == Describe(wanted))
                return AssertionSuccess();
            usleep(10000);
        }
        return AssertionFailure() << "the terminal holds\n  " << now << "\nnot\n  "
                                  << Describe(wanted);
    }

    AssertionResult SetSettings(const termios &t)
    {
        if (tcsetattr(slave.get(), TCSANOW, &t) != 0)
            return AssertionFailure() << Why("tcsetattr");
        return AssertionSuccess();
    }

    /* Types the line A(B), starts 'btree' on the terminal as 'setup' says,
     * and returns once it waits for its key in raw mode; 'out' holds what
     * the terminal (or 'shows', the output the setup gives btree) showed
     * until then. */
    AssertionResult StartWaiting(Job &btree, std::string &out, const JobSetup &setup = JobSetup(),
                                 int shows = -1)
    {
        AssertionResult step = WriteAll(master.get(), "A(B)\n");
        if (step)
            step = btree.Start(slave_name, setup);
        if (!step)
            return step;
        if (!ReadUntil(shows < 0 ? master.get() : shows, out, PauseText))
            return AssertionFailure() << "no wait text; the terminal showed:\n" << out;
        return SettingsBecome(RawOf(before));
    }

    /* Types the line A(B) and starts 'btree' on the terminal with its
     * standard output a full pipe, read at 'out_read', that leaves 'room'
     * bytes after 'filler'. */
    AssertionResult StartBehindAFullPipe(Job &btree, Fd &out_read, size_t room, std::string &filler)
    {
        Fd out_write;
        AssertionResult step = FullPipe(out_read, out_write, room, filler);
        if (step)
            step = WriteAll(master.get(), "A(B)\n");
        JobSetup setup;
        setup.out = out_write.get();
        return step ? btree.Start(slave_name, setup) : step;
    }

    void ExpectLeftAsFound()
    {
        ExpectLeftAs(before);
    }

    void ExpectLeftAs(const termios &wanted)
    {
        EXPECT_TRUE(LeftAs(wanted));
    }

    /* Whether the terminal holds 'wanted' and nothing is left of a key for
     * whatever reads it next. The bytes left are read with the terminal
     * switched out of canonical mode, VMIN 0: so a part of a line without
     * its line feed is read too, and an empty terminal reads as 0 bytes, not
     * as a failure. */
    AssertionResult LeftAs(const termios &wanted)
    {
        std::string now = Settings();
        if (now != Describe(wanted))
            return AssertionFailure()
                   << "the terminal was left with\n  " << now << "\nnot\n  " << Describe(wanted);
        termios drain = wanted;
        drain.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        drain.c_cc[VMIN] = 0;
        drain.c_cc[VTIME] = 0;
        AssertionResult step = SetSettings(drain);
        if (!step)
            return step;
        std::string left;
        char buf[64];
        ssize_t n = 0;
        while ((n = read(slave.get(), buf, sizeof buf)) > 0)
            left.append(buf, static_cast<size_t>(n));
        if (n < 0)
            return AssertionFailure() << Why("read");
        step = SetSettings(wanted);
        if (!step)
            return step;
        if (!left.empty())
            return AssertionFailure() << "left for the next reader: \"" << left << '"';
        return AssertionSuccess();
    }

    Fd master;
    Fd slave;
    std::string slave_name;
    termios before = {};
};

/* The harness itself: a program that leaves the terminal changed in any
 * part of its settings, or leaves a key unread, fails the check that btree
 * left it as it found it, so that no check of btree's passes by the
 * harness's fault. */
struct LeftBehind {
    const char *name;
    const char *stand_in; /* run in btree's place */
    std::string typed;    /* before it starts */
    const char *said;     /* what the failed check says */
};

void PrintTo(const LeftBehind &l, std::ostream *os)
{
    *os << l.name;
}

class Harness : public Terminal, public testing::WithParamInterface<LeftBehind> {};

TEST_P(Harness, SeesTheTerminalLeftChanged)
{
    const LeftBehind &l = GetParam();
    ASSERT_TRUE(WriteAll(master.get(), l.typed));
    JobSetup setup;
    setup.stand_in = l.stand_in;
    Job job;
    ASSERT_TRUE(job.Start(slave_name, setup));
    ASSERT_EQ(job.Next(), ExitedWithZero) << Rest(master.get());
    EXPECT_NONFATAL_FAILURE(ExpectLeftAsFound(), l.said);
}

const LeftBehind LeftBehinds[] = {
    {"AFlag", "stty -echo", "", "the terminal was left with"},
    {"AControlCharacter", "stty intr ^X", "", "the terminal was left with"},
    /* A part of a line, which a read in canonical mode does not return. */
    {"AKeyUnread", "exit 0", "n", "left for the next reader: \"n\""},
};

INSTANTIATE_TEST_SUITE_P(Pause, Harness, testing::ValuesIn(LeftBehinds),
                         [](const testing::TestParamInfo<LeftBehind> &row) {
                             return std::string(row.param.name);
                         });

/* The harness's other checks fail when what they look for is not there: a
 * job or a child that has ended is not waiting or running, the terminal
 * does not come to hold settings no one sets, text that is not shown is
 * not read. */
TEST_F(Terminal, HarnessChecksFailWhenWhatTheyLookForIsNotThere)
{
    JobSetup setup;
    setup.stand_in = "exit 0";
    Job job;
    ASSERT_TRUE(job.Start(slave_name, setup));
    EXPECT_FALSE(job.Waiting());

    Child child;
    bool in_child = false;
    ASSERT_TRUE(child.Fork(in_child));
    if (in_child)
        _exit(0);
    EXPECT_FALSE(child.Running());

    EXPECT_FALSE(SettingsBecome(RawOf(before), 100));
    ASSERT_TRUE(WriteAll(slave.get(), "ab"));
    std::string shown;
    EXPECT_FALSE(ReadUntil(master.get(), shown, "abc", 100)) << shown;
}

struct Wait {
    const char *name;
    std::string line;  /* typed before the start */
    std::string key;   /* pressed once the wait text shows */
    std::string ahead; /* typed right after the line, before the wait began */
    bool vmin0;        /* the terminal as an earlier program may leave it:
                        * not canonical, and a read returns at once (VMIN 0) */
    /* Its standard input opened O_NONBLOCK, as a crashed program can leave a
     * terminal, and the line typed only once the prompt shows. */
    bool nonblocking = false;
    bool err_redirected = false; /* as in "btree 2>/dev/null" */
};

/* What the terminal shows of 'text': each line feed as CR LF. */
std::string OnTerminal(const std::string &text)
{
    std::string shown;
    for (char c : text)
        shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return shown;
}

void PrintTo(const Wait &w, std::ostream *os)
{
    *os << w.name;
}

class PauseOnTerminal : public Terminal, public testing::WithParamInterface<Wait> {};

TEST_P(PauseOnTerminal, WaitsInRawModeForOneKeyAndRestoresTheTerminal)
{
    const Wait &w = GetParam();
    if (w.vmin0) {
        termios left = before;
        left.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        left.c_cc[VMIN] = 0;
        left.c_cc[VTIME] = 0;
        ASSERT_TRUE(SetSettings(left));
        ASSERT_EQ(tcgetattr(slave.get(), &before), 0) << Why("tcgetattr");
    }
    JobSetup setup;
    Fd nonblocking;
    if (w.nonblocking) {
        nonblocking.Reset(open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
        ASSERT_TRUE(CloseOnExec(nonblocking, "open"));
        setup.in = nonblocking.get();
    }
    Fd null;
    if (w.err_redirected) {
        null.Reset(open("/dev/null", O_WRONLY));
        ASSERT_TRUE(CloseOnExec(null, "open"));
        setup.err = null.get();
    }
    /* Typed before the start, so that the line is there for a read that
     * does not wait, and whatever is typed ahead comes before the wait. */
    if (!w.nonblocking) {
        ASSERT_TRUE(WriteAll(master.get(), w.line + w.ahead));
    }
    Job btree;
    ASSERT_TRUE(btree.Start(slave_name, setup));

    std::string out;
    if (w.nonblocking) {
        ASSERT_TRUE(ReadUntil(master.get(), out, OnTerminal(Prompt))) << out;
        usleep(100000);
        ASSERT_TRUE(WriteAll(master.get(), w.line + w.ahead));
    }
    ASSERT_TRUE(ReadUntil(master.get(), out, PauseText)) << out;
    /* Raw mode is on by the time the text shows, so a key pressed on seeing
     * it counts. */
    EXPECT_EQ(Settings(), Describe(RawOf(before))) << "the wait text showed before raw mode";
    EXPECT_NE(out.find(OnTerminal(ReportOfAB + PauseText)), std::string::npos) << out;
    EXPECT_TRUE(btree.Waiting()) << out;
    EXPECT_TRUE(DidNotSpin(btree.pid));

    ASSERT_TRUE(WriteAll(master.get(), w.key));
    std::string rest;
    EXPECT_TRUE(ReadUntil(master.get(), rest, "\r\n"));
    EXPECT_EQ(btree.Next(), ExitedWithZero) << out << rest;
    /* The key is not echoed; the line feed after it is all that follows. */
    EXPECT_EQ(rest, "\r\n");
    ExpectLeftAsFound();
    if (w.nonblocking) {
        EXPECT_TRUE(StillNonBlocking(nonblocking.get()));
    }
}

const Wait Waits[] = {
    {"Letter", "A(B)\n", "x", "", false},           /* a plain key */
    {"CtrlC", "A(B)\n", "\x03", "", false},         /* interrupts, if the signal keys are left on */
    {"CtrlBackslash", "A(B)\n", "\x1c", "", false}, /* quits, likewise */
    {"CtrlS", "A(B)\n", "\x13", "", false},         /* stops output, if flow control is left on */
    {"ArrowKey", "A(B)\n", "\x1b[A", "", false},    /* one key, several bytes */
    /* Keys pressed while the report was being printed, a whole line and one
     * key more, are not the key the wait asks for. */
    {"KeysTypedAhead", "A(B)\n", "x", "yes\nn", false},
    /* 99 bytes that build A(B), then the rest of the same line, which the
     * line read has taken from the terminal but not used: it is not a key. */
    {"LineOver99Bytes", "A(B)" + std::string(95, ')') + "ZZZ\n", "x", "", false},
    {"TerminalLeftWithVmin0", "A(B)\n", "x", "", true},
    {"TerminalLeftNonBlocking", "A(B)\n", "x", "", false, true},
    /* The terminal is standard input, whatever standard error is. */
    {"StandardErrorRedirected", "A(B)\n", "x", "", false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Pause, PauseOnTerminal, testing::ValuesIn(Waits),
                         [](const testing::TestParamInfo<Wait> &row) {
                             return std::string(row.param.name);
                         });

/* A signal sent to btree while it waits, and what it does to the run. */
struct Sent {
    const char *name;
    int sig;
    bool ends;             /* ends the program, as the signal's default does */
    int ignored = 0;       /* a signal ignored when btree starts */
    bool own_group = true; /* else btree's process group is orphaned */
    /* Its terminal is not its controlling one, which is another. */
    bool elsewhere = false;
    short held = 0; /* a signal its caller holds back when it starts */
};

void PrintTo(const Sent &s, std::ostream *os)
{
    *os << s.name;
}

class SignalDuringTheWait : public Terminal, public testing::WithParamInterface<Sent> {};

TEST_P(SignalDuringTheWait, EndsAsTheSignalWouldOrWaitsOnTerminalRestoredEither)
{
    const Sent &s = GetParam();
    JobSetup setup;
    setup.ignored = s.ignored;
    setup.own_group = s.own_group;
    setup.held = s.held;
    Fd controlling;
    std::string controlling_name;
    if (s.elsewhere) {
        ASSERT_TRUE(OpenTerminal(controlling, controlling_name));
        setup.controlling = controlling_name.c_str();
    }
    Job btree;
    std::string out;
    ASSERT_TRUE(StartWaiting(btree, out, setup));

    ASSERT_TRUE(btree.Signal(s.sig));
    if (s.ends) {
        EXPECT_EQ(btree.Next(), KilledBy(s.sig)) << out << Rest(master.get());
    } else {
        EXPECT_TRUE(btree.Waiting()) << out << Rest(master.get());
        EXPECT_TRUE(SettingsBecome(RawOf(before)));
        ASSERT_TRUE(WriteAll(master.get(), "x"));
        EXPECT_EQ(btree.Next(), ExitedWithZero) << out << Rest(master.get());
    }
    ExpectLeftAsFound();
}

const Sent Sents[] = {
    {"Hangup", SIGHUP, true},
    {"Interrupt", SIGINT, true},
    {"Quit", SIGQUIT, true},
    {"Terminate", SIGTERM, true},
    {"Alarm", SIGALRM, true},
    {"User1", SIGUSR1, true},
    {"User2", SIGUSR2, true},
    {"VirtualTimer", SIGVTALRM, true},
    {"ProfilingTimer", SIGPROF, true},
    {"CpuTimeLimit", SIGXCPU, true},
    {"FileSizeLimit", SIGXFSZ, true},
    {"Abort", SIGABRT, true},
    {"PowerFailure", SIGPWR, true},
    {"Trap", SIGTRAP, true},
    {"BadSystemCall", SIGSYS, true},
    {"PollableEvent", SIGPOLL, true},
    /* The faults, sent with kill as any signal can be. */
    {"SegmentationFault", SIGSEGV, true},
    {"BusError", SIGBUS, true},
    {"FloatingPointError", SIGFPE, true},
    {"IllegalInstruction", SIGILL, true},
    {"StackFault", SIGSTKFLT, true},
    {"FirstRealTime", SIGRTMIN, true},
    {"LastRealTime", SIGRTMAX, true},
    {"WindowResized", SIGWINCH, false},
    {"BrokenPipe", SIGPIPE, false},
    /* As under "trap '' HUP" and "trap '' TSTP": ignored it stays. */
    {"HangupIgnoredAtStart", SIGHUP, false, SIGHUP},
    {"StopIgnoredAtStart", SIGTSTP, false, SIGTSTP},
    /* Started as a session's leader, without a shell (say by a terminal
     * emulator): the kernel does not stop an orphaned process group, so the
     * wait goes on, in raw mode again. */
    {"StopOfAnOrphanedGroup", SIGTSTP, false, 0, false},
    /* As in "sh -c 'btree; echo $?'", where btree shares its caller's
     * process group: the signal ends btree alone, and the caller goes on. */
    {"TerminateInTheCallersGroup", SIGTERM, true, 0, false},
    /* As in "btree < /dev/pts/3" from another terminal: that one has no
     * jobs, and the wait is in raw mode there. */
    {"TerminateOnATerminalNotTheControllingOne", SIGTERM, true, 0, true, true},
    /* Held back by the program that started btree: it stays held, and so
     * pending, for the whole run. */
    {"TerminateHeldBackAtStart", SIGTERM, false, 0, true, false, SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Pause, SignalDuringTheWait, testing::ValuesIn(Sents),
                         [](const testing::TestParamInfo<Sent> &row) {
                             return std::string(row.param.name);
                         });

/* A signal that stops btree while it waits, and "fg" after it, twice (the
 * handler has to be in place again after the first stop): stopped, the
 * terminal is as it was before the wait. The shell then sets it as it likes
 * (here: as the user's "stty erase ^H", then "stty kill ^H", while the job
 * was stopped leave it) and continues the job in the foreground: the wait is
 * in raw mode made from those settings, one key ends it, and they are the
 * ones left behind. SIGSTOP cannot be caught: the terminal stays raw while
 * stopped, SIGCONT brings raw mode back, and the settings from before the
 * wait are restored, the only ones known to be the user's. */
struct Stopped {
    const char *name;
    int sig;
    int ignored; /* a signal ignored when btree starts */
};

void PrintTo(const Stopped &s, std::ostream *os)
{
    *os << s.name;
}

class StopDuringTheWait : public Terminal, public testing::WithParamInterface<Stopped> {};

TEST_P(StopDuringTheWait, RestoresTheTerminalAndWaitsInRawModeAgainAfterFg)
{
    const Stopped &s = GetParam();
    const int sig = s.sig;
    JobSetup setup;
    setup.ignored = s.ignored;
    Job btree;
    std::string out;
    ASSERT_TRUE(StartWaiting(btree, out, setup));

    termios users = before;
    for (int edited : {VERASE, VKILL}) {
        SCOPED_TRACE(edited == VERASE ? "first stop" : "second stop");
        ASSERT_TRUE(btree.Signal(sig));
        ASSERT_EQ(btree.Next(), StoppedBy(sig)) << out << Rest(master.get());
        EXPECT_TRUE(SettingsBecome(sig == SIGSTOP ? RawOf(users) : users));
        termios changed = users;
        changed.c_cc[edited] = '\b';
        ASSERT_TRUE(SetSettings(changed));
        ASSERT_TRUE(btree.Foreground());
        if (sig != SIGSTOP)
            users = changed;
        EXPECT_TRUE(SettingsBecome(RawOf(users)));
        EXPECT_TRUE(btree.Waiting());
    }
    ASSERT_TRUE(WriteAll(master.get(), "x"));
    EXPECT_EQ(btree.Next(), ExitedWithZero) << out << Rest(master.get());
    ExpectLeftAs(users);
}

const Stopped Stoppeds[] = {
    {"Tstp", SIGTSTP, 0},
    {"Ttin", SIGTTIN, 0},
    {"Ttou", SIGTTOU, 0},
    {"Stop", SIGSTOP, 0},
    /* SIGCONT is caught all the same: being continued is what brings raw
     * mode back after SIGSTOP. */
    {"StopWithContinueIgnoredAtStart", SIGSTOP, SIGCONT},
};

INSTANTIATE_TEST_SUITE_P(Pause, StopDuringTheWait, testing::ValuesIn(Stoppeds),
                         [](const testing::TestParamInfo<Stopped> &row) {
                             return std::string(row.param.name);
                         });

/* Stopped, then "bg": in the background the wait neither changes the
 * terminal, which holds the shell's settings meanwhile, nor reads it (it
 * stops as a job that wants the terminal, with SIGTTIN). Then "fg", and the
 * wait is in raw mode again; or "kill %1" (SIGTERM, then SIGCONT), and it
 * ends, leaving the shell's settings alone. SIGSTOP leaves the terminal raw:
 * bash sets its own settings while the job is stopped, dash leaves raw mode
 * in place, which is not the user's to restore in the end. */
struct Backgrounded {
    const char *name;
    int stop;        /* what stops the wait first */
    bool shell_sets; /* the shell sets its own settings while the job is stopped */
    bool killed;     /* "kill %1" in the background, rather than "fg" */
    /* Its standard output and error a pipe, as in "btree 2>&1 | iconv": the
     * terminal is its standard input only. */
    bool piped = false;
};

void PrintTo(const Backgrounded &b, std::ostream *os)
{
    *os << b.name;
}

class StoppedThenBackground : public Terminal, public testing::WithParamInterface<Backgrounded> {};

TEST_P(StoppedThenBackground, LeavesTheTerminalAloneAndWaitsOnlyInTheForeground)
{
    const Backgrounded &b = GetParam();
    Fd out_read;
    Fd out_write;
    JobSetup setup;
    if (b.piped) {
        ASSERT_TRUE(MakePipe(out_read, out_write));
        setup.out = out_write.get();
        setup.err = out_write.get();
    }
    Job btree;
    std::string out;
    ASSERT_TRUE(StartWaiting(btree, out, setup, out_read.get()));
    ASSERT_TRUE(btree.Signal(b.stop));
    ASSERT_EQ(btree.Next(), StoppedBy(b.stop)) << out << Rest(master.get());

    /* A shell's line editor, as it reads the next command. */
    termios shell = b.stop == SIGSTOP ? RawOf(before) : before;
    if (b.shell_sets) {
        shell = before;
        shell.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        ASSERT_TRUE(SetSettings(shell));
    }
    ASSERT_TRUE(btree.Background());
    ASSERT_EQ(btree.Next(), StoppedBy(SIGTTIN)) << out << Rest(master.get());
    EXPECT_EQ(Settings(), Describe(shell));

    if (b.killed) {
        ASSERT_TRUE(btree.Signal(SIGTERM));
        ASSERT_TRUE(btree.Signal(SIGCONT));
        EXPECT_EQ(btree.Next(), KilledBy(SIGTERM)) << out << Rest(master.get());
        ExpectLeftAs(shell);
        return;
    }
    /* The line editor's settings are undone before the command runs. */
    if (b.shell_sets) {
        ASSERT_TRUE(SetSettings(before));
    }
    ASSERT_TRUE(btree.Foreground());
    EXPECT_TRUE(SettingsBecome(RawOf(before)));
    EXPECT_TRUE(btree.Waiting());
    ASSERT_TRUE(WriteAll(master.get(), "x"));
    EXPECT_EQ(btree.Next(), ExitedWithZero) << out << Rest(master.get());
    ExpectLeftAsFound();
}

const Backgrounded Backgroundeds[] = {
    {"TstpThenFg", SIGTSTP, true, false},
    {"TstpThenKill", SIGTSTP, true, true},
    {"StopUnderBashThenFg", SIGSTOP, true, false},
    {"StopUnderBashThenKill", SIGSTOP, true, true},
    {"StopUnderDashThenFg", SIGSTOP, false, false},
    {"StopUnderBashOutputPipedThenFg", SIGSTOP, true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Pause, StoppedThenBackground, testing::ValuesIn(Backgroundeds),
                         [](const testing::TestParamInfo<Backgrounded> &row) {
                             return std::string(row.param.name);
                         });

/* Waits 'us' microseconds without sleeping, so that two signals can be sent
 * closer together than a sleep allows. */
void SpinFor(long us)
{
    timespec start = {};
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    do
        clock_gettime(CLOCK_MONOTONIC, &now);
    while ((now.tv_sec - start.tv_sec) * 1000000 + (now.tv_nsec - start.tv_nsec) / 1000 < us);
}

/* A stop signal in the microseconds after the key, as with a Ctrl-Z typed
 * right after it: however the two meet, btree stops once at most, with the
 * terminal as it found it, and after "fg" ends with status 0 and the
 * terminal left as found. The signal follows the key by 0 to 299 us, so that
 * it lands before the read, in the restore and after it. */
TEST_F(Terminal, AStopJustAfterTheKeyLeavesTheTerminalAsFound)
{
    for (int delay_us = 0; delay_us < 300; delay_us++) {
        SCOPED_TRACE("a stop " + std::to_string(delay_us) + " us after the key");
        Job btree;
        std::string out;
        ASSERT_TRUE(StartWaiting(btree, out));
        ASSERT_TRUE(WriteAll(master.get(), "x"));
        SpinFor(delay_us);
        /* It may have ended and been reaped already. */
        (void)kill(btree.pid, SIGTSTP);
        std::string next = btree.Next();
        if (next == StoppedBy(SIGTSTP)) {
            ASSERT_TRUE(SettingsBecome(before));
            ASSERT_TRUE(btree.Foreground());
            next = btree.Next();
        }
        ASSERT_EQ(next, ExitedWithZero) << out << Rest(master.get());
        ASSERT_TRUE(LeftAs(before));
    }
}

/* Whether 'pid' comes to sleep (as in its wait for a key) within two
 * seconds, rather than stay stopped or busy. */
AssertionResult FallsAsleep(pid_t pid)
{
    char state = '?';
    for (int waited = 0; waited < 2000000; waited += 100) {
        state = StatOf(pid).state;
        if (state == 'S')
            return AssertionSuccess();
        usleep(100);
    }
    return AssertionFailure() << "btree is in state " << state << ", not waiting";
}

/* Two signals to btree as it waits, a stop signal and 'second' close behind
 * it, at every spacing from 0 to 'most_us' microseconds in turn, for 'runs'
 * runs. Continued at once (a SIGCONT second), or with one "fg" after two
 * stops, it waits again in raw mode every time, and a signal sent after that
 * acts at once: here SIGTERM ends it. */
struct CloseSignals {
    const char *name;
    int second;
    long most_us;
    int runs;
};

void PrintTo(const CloseSignals &c, std::ostream *os)
{
    *os << c.name;
}

class SignalsCloseTogether : public Terminal, public testing::WithParamInterface<CloseSignals> {};

TEST_P(SignalsCloseTogether, ActAsForAProgramWithoutHandlers)
{
    const CloseSignals &c = GetParam();
    Job btree;
    std::string out;
    ASSERT_TRUE(StartWaiting(btree, out));
    for (int run = 0; run < c.runs; run++) {
        long spacing = run % (c.most_us + 1);
        SCOPED_TRACE("run " + std::to_string(run) + ", " + std::to_string(spacing) + " us apart");
        ASSERT_TRUE(btree.Signal(SIGTSTP));
        SpinFor(spacing);
        ASSERT_TRUE(btree.Signal(c.second));
        if (c.second == SIGTSTP) {
            ASSERT_EQ(btree.Next(), StoppedBy(SIGTSTP)) << Rest(master.get());
            ASSERT_TRUE(btree.Foreground());
        }
        ASSERT_TRUE(FallsAsleep(btree.pid));
        ASSERT_EQ(Settings(), Describe(RawOf(before)));
    }
    ASSERT_TRUE(btree.Signal(SIGTERM));
    std::string next;
    do
        next = btree.Next();
    while (next.rfind("stopped", 0) == 0);
    EXPECT_EQ(next, KilledBy(SIGTERM)) << Rest(master.get());
    ExpectLeftAsFound();
}

const CloseSignals CloseSignalss[] = {
    /* As a CONT sent while the stop is being handled. */
    {"ContinueRightAfterAStop", SIGCONT, 80, 400},
    /* As two Ctrl-Z's in a row at a shell that sends SIGTSTP itself. */
    {"TwoStopsThenOneFg", SIGTSTP, 50, 300},
};

INSTANTIATE_TEST_SUITE_P(Pause, SignalsCloseTogether, testing::ValuesIn(CloseSignalss),
                         [](const testing::TestParamInfo<CloseSignals> &row) {
                             return std::string(row.param.name);
                         });

/* As in "btree | iconv" with iconv slow to read: the report fills the pipe,
 * and the wait text's write waits. Raw mode is on by then, so a key pressed
 * as the text appears counts. */
TEST_F(Terminal, TheWaitTextShowsOnlyOnceRawModeIsOn)
{
    Fd out_read;
    std::string filler;
    Job btree;
    ASSERT_TRUE(StartBehindAFullPipe(btree, out_read, Prompt.size() + ReportOfAB.size(), filler));

    EXPECT_TRUE(SettingsBecome(RawOf(before))) << "raw mode waits for the wait text";
    std::string piped;
    EXPECT_TRUE(ReadUntil(out_read.get(), piped, filler + Prompt + ReportOfAB + PauseText));
    EXPECT_TRUE(btree.Waiting());
    ASSERT_TRUE(WriteAll(master.get(), "x"));
    EXPECT_EQ(btree.Next(), ExitedWithZero) << Rest(master.get());
    EXPECT_EQ(piped + Rest(out_read.get()), filler + Prompt + ReportOfAB + PauseText + "\n");
    ExpectLeftAsFound();
}

/* A stop signal sent as the wait begins, at spacings from 0 to 60
 * microseconds after btree's report could leave it (its write had waited in
 * a full pipe until then), run after run: whenever it comes, the user's
 * "stty intr ^X" typed while btree was stopped is what the wait is made
 * from after "fg", and what it leaves. */
TEST_F(Terminal, StopAsTheWaitBeginsKeepsTheSettingsMadeWhileStopped)
{
    termios changed = before;
    changed.c_cc[VINTR] = 0x18;
    for (int run = 0; run < 300; run++) {
        long spacing = run % 61;
        SCOPED_TRACE("run " + std::to_string(run) + ", " + std::to_string(spacing) + " us after");
        ASSERT_TRUE(SetSettings(before));
        Fd out_read;
        std::string filler;
        Job btree;
        ASSERT_TRUE(StartBehindAFullPipe(btree, out_read, Prompt.size(), filler));
        ASSERT_TRUE(FallsAsleep(btree.pid)) << "the report's write did not wait";
        char drain[8192];
        ASSERT_GT(read(out_read.get(), drain, sizeof drain), 0) << Why("read");
        SpinFor(spacing);
        ASSERT_TRUE(btree.Signal(SIGTSTP));
        ASSERT_EQ(btree.Next(), StoppedBy(SIGTSTP)) << Rest(master.get());
        ASSERT_TRUE(SettingsBecome(before));
        ASSERT_TRUE(SetSettings(changed));
        ASSERT_TRUE(btree.Foreground());
        ASSERT_TRUE(SettingsBecome(RawOf(changed)));
        ASSERT_TRUE(WriteAll(master.get(), "x"));
        ASSERT_EQ(btree.Next(), ExitedWithZero) << Rest(master.get());
        ASSERT_TRUE(LeftAs(changed));
    }
}

/* Stopped (by a Ctrl-Z, say) before the wait began, as its report's write
 * waited in a full pipe, then "bg": the wait begins in the background, and
 * leaves the shell's settings alone there until it stops for the terminal
 * (SIGTTIN). After "fg" it waits in raw mode, and a stop then restores the
 * terminal as in any other wait. */
TEST_F(Terminal, BegunInTheBackgroundWaitsOnlyInTheForeground)
{
    Fd out_read;
    std::string filler;
    Job btree;
    ASSERT_TRUE(StartBehindAFullPipe(btree, out_read, Prompt.size(), filler));
    ASSERT_TRUE(FallsAsleep(btree.pid)) << "the report's write did not wait";
    ASSERT_TRUE(btree.Signal(SIGTSTP));
    ASSERT_EQ(btree.Next(), StoppedBy(SIGTSTP)) << Rest(master.get());
    termios shell = before;
    shell.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    ASSERT_TRUE(SetSettings(shell));
    ASSERT_TRUE(btree.Background());
    std::string piped;
    EXPECT_TRUE(ReadUntil(out_read.get(), piped, filler + Prompt + ReportOfAB + PauseText));
    ASSERT_EQ(btree.Next(), StoppedBy(SIGTTIN)) << Rest(master.get());
    EXPECT_EQ(Settings(), Describe(shell));

    ASSERT_TRUE(SetSettings(before));
    ASSERT_TRUE(btree.Foreground());
    EXPECT_TRUE(SettingsBecome(RawOf(before)));
    EXPECT_TRUE(btree.Waiting());
    ASSERT_TRUE(btree.Signal(SIGTSTP));
    ASSERT_EQ(btree.Next(), StoppedBy(SIGTSTP)) << Rest(master.get());
    EXPECT_TRUE(SettingsBecome(before));
    ASSERT_TRUE(btree.Foreground());
    EXPECT_TRUE(SettingsBecome(RawOf(before)));
    ASSERT_TRUE(WriteAll(master.get(), "x"));
    EXPECT_EQ(btree.Next(), ExitedWithZero) << Rest(master.get());
    ExpectLeftAsFound();
}

/* A stop after the key, while the line end's write waits in a full pipe (as
 * in "btree | less" with less not reading yet): the wait is over and the
 * terminal restored, and the stop acts as on any program, at once. */
TEST_F(Terminal, AStopAfterTheKeyActsAtOnce)
{
    Fd out_read;
    std::string filler;
    Job btree;
    ASSERT_TRUE(StartBehindAFullPipe(btree, out_read,
                                     Prompt.size() + ReportOfAB.size() + PauseText.size(), filler));
    ASSERT_TRUE(SettingsBecome(RawOf(before)));
    ASSERT_TRUE(WriteAll(master.get(), "x"));
    ASSERT_TRUE(SettingsBecome(before));
    usleep(50000);
    ASSERT_TRUE(btree.Signal(SIGTSTP));
    EXPECT_EQ(btree.Next(), StoppedBy(SIGTSTP)) << Rest(master.get());
    ASSERT_TRUE(btree.Foreground());
    std::string piped;
    EXPECT_TRUE(ReadUntil(out_read.get(), piped, filler + Prompt + ReportOfAB + PauseText + "\n"));
    EXPECT_EQ(btree.Next(), ExitedWithZero) << Rest(master.get());
    ExpectLeftAsFound();
}

/* As in "printf 'A(B)\n' | btree" at a terminal, with a key typed into the
 * pipe later: the terminal shows the wait text and nothing more until the
 * key, then the line end; its settings are not touched. */
TEST_F(Terminal, InputPipedTheLineEndComesOnlyAfterTheKey)
{
    Fd in_read;
    Fd in_write;
    ASSERT_TRUE(MakePipe(in_read, in_write));
    JobSetup setup;
    setup.in = in_read.get();
    Job btree;
    ASSERT_TRUE(btree.Start(slave_name, setup));
    in_read.Close();
    ASSERT_TRUE(WriteAll(in_write.get(), "A(B)\n"));
    std::string out;
    ASSERT_TRUE(ReadUntil(master.get(), out, OnTerminal(Prompt + ReportOfAB + PauseText))) << out;
    EXPECT_TRUE(btree.Waiting());
    EXPECT_EQ(Rest(master.get()), "") << "before the key";
    ASSERT_TRUE(WriteAll(in_write.get(), "x"));
    EXPECT_EQ(btree.Next(), ExitedWithZero) << out;
    EXPECT_EQ(Rest(master.get()), "\r\n");
    ExpectLeftAsFound();
}

/* Left in the background by a shell that has gone (as after "sh -c 'btree
 * <&0 &'"), in a process group with no parent in the session: the kernel
 * stops such an orphaned group for nothing, and its reads of the terminal
 * fail. The line is empty, and the wait ends rather than asking to be
 * stopped for ever. */
TEST_F(Terminal, InTheBackgroundOfAShellThatHasGoneTheWaitEnds)
{
    JobSetup setup;
    setup.own_group = false;
    setup.background = true;
    Job btree;
    ASSERT_TRUE(btree.Start(slave_name, setup));
    EXPECT_EQ(btree.Next(), ExitedWithZero) << Rest(master.get());
    ExpectLeftAsFound();
}

/* "btree | cat" as one job, stopped and then put in the background: btree's
 * read of the terminal stops the whole job, as the kernel stops a job that
 * reads there, so that the shell sees the job stopped for the terminal, not
 * running; "fg" then brings the wait back. */
TEST_F(Terminal, AJobOfTwoInTheBackgroundStopsWhole)
{
    const std::string pipeline = std::string("'") + BTREE_PROGRAM + "' | cat";
    JobSetup setup;
    setup.stand_in = pipeline.c_str();
    Job job;
    std::string out;
    ASSERT_TRUE(StartWaiting(job, out, setup));
    ASSERT_EQ(kill(-job.pid, SIGTSTP), 0) << Why("kill");
    ASSERT_EQ(job.Next(), StoppedBy(SIGTSTP)) << out << Rest(master.get());
    ASSERT_TRUE(job.Background());
    ASSERT_EQ(job.Next(), StoppedBy(SIGTTIN)) << out << Rest(master.get());
    ASSERT_TRUE(job.Foreground());
    EXPECT_TRUE(SettingsBecome(RawOf(before)));
    ASSERT_TRUE(WriteAll(master.get(), "x"));
    EXPECT_EQ(job.Next(), ExitedWithZero) << out << Rest(master.get());
    ExpectLeftAsFound();
}

/* As in "btree | iconv": the terminal is standard input only. */
TEST_F(Terminal, OutputPipedOneKeyWithoutEnterEndsTheWaitUnechoed)
{
    Fd out_read;
    Fd out_write;
    ASSERT_TRUE(MakePipe(out_read, out_write));
    JobSetup setup;
    setup.out = out_write.get();
    Job btree;
    ASSERT_TRUE(btree.Start(slave_name, setup));
    out_write.Close();

    std::string piped;
    EXPECT_TRUE(ReadUntil(out_read.get(), piped, Prompt)) << "no prompt before the line is typed";
    ASSERT_TRUE(WriteAll(master.get(), "A(B)\n"));
    ASSERT_TRUE(ReadUntil(out_read.get(), piped, Prompt + ReportOfAB + PauseText));
    EXPECT_TRUE(btree.Waiting());
    ASSERT_TRUE(WriteAll(master.get(), "x"));
    EXPECT_EQ(btree.Next(), ExitedWithZero);
    EXPECT_EQ(Rest(out_read.get()), "\n");
    /* The terminal shows the line as it was typed, and nothing of the key. */
    EXPECT_EQ(Rest(master.get()), "A(B)\r\n");
    ExpectLeftAsFound();
}

/* As in "btree | head -n 7" once head has gone, at a terminal: every write
 * fails, the wait still waits for its key in raw mode, and the run ends with
 * status 0 and the terminal as it was. */
TEST_F(Terminal, ClosedOutputStillWaitsForItsKeyAndEndsWithZero)
{
    Fd out_read;
    Fd out_write;
    ASSERT_TRUE(MakePipe(out_read, out_write));
    out_read.Close();
    JobSetup setup;
    setup.out = out_write.get();
    ASSERT_TRUE(WriteAll(master.get(), "A(B)\n"));
    Job btree;
    ASSERT_TRUE(btree.Start(slave_name, setup));
    EXPECT_TRUE(SettingsBecome(RawOf(before)));
    EXPECT_TRUE(btree.Waiting());
    ASSERT_TRUE(WriteAll(master.get(), "x"));
    EXPECT_EQ(btree.Next(), ExitedWithZero) << Rest(master.get());
    ExpectLeftAsFound();
}

/* A terminal opened for writing only: it is a terminal, its settings can be
 * read and set, but every read fails (EBADF), as reads of a terminal that
 * has gone away fail (EIO). The wait ends instead of retrying for ever. */
TEST_F(Terminal, AFailingReadEndsTheWait)
{
    JobSetup setup;
    setup.in_flags = O_WRONLY;
    Job btree;
    ASSERT_TRUE(btree.Start(slave_name, setup));
    std::string out;
    EXPECT_TRUE(ReadUntil(master.get(), out, PauseText + "\r\n")) << out;
    EXPECT_EQ(btree.Next(), ExitedWithZero) << out;
    ExpectLeftAsFound();
}

} // namespace
