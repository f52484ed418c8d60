/* program_test.cpp - the whole program as a user meets it: the bytes given on
 * standard input, the exact bytes printed on standard output, the exit status,
 * and a prompt end when the input runs out. It runs the btree built beside it,
 * on POSIX systems and on Windows alike; only starting the program differs.
 *
 * On Windows text mode prints each line feed as CR LF, and what follows the
 * report is the command interpreter's own pause text, which the test takes
 * from a run of the interpreter's "pause" by itself.
 *
 * What btree writes on standard error (a sanitizer's report, say) is kept and
 * shown with any failure of its run. The child's files live in a folder of the
 * test's own, BTREE_TEST_FILES, which the build names. */

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#endif

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_texts.h"

#ifndef _WIN32
extern char **environ; // NOLINT(readability-redundant-declaration): not every unistd.h has it
#endif

namespace {

/* How long a run may take before it counts as hung: generous, as a first
 * start under an emulator is slow. */
const int TimeLimitMs = 60000;

struct Result {
    bool started;    /* whether it was started at all: false when the run
                      * failed before (its failure says why) */
    bool ended;      /* whether it ended by itself in time */
    bool exited;     /* whether it ended through exit, not by a signal (on
                      * Windows a crash shows in the status instead) */
    long status;     /* its exit status, when it exited */
    std::string out; /* everything it printed on standard output */
    std::string err; /* everything it printed on standard error */
};

/* What a failure of a run shows besides itself: the child's standard error. */
std::string ErrorText(const Result &r)
{
    if (r.err.empty())
        return "its standard error was empty";
    return "its standard error:\n" + r.err;
}

#ifdef _WIN32

/* The text of the calling thread's last error. */
std::string LastError()
{
    return "error " + std::to_string(GetLastError());
}

/* One run of a command as a child: its three standard files, made in the
 * test's folder and deleted when closed (so by the system, however the test
 * ends), the job that holds it and whatever it starts, and the process. What
 * is still open or running when it goes is closed, or ended whole. */
struct Child {
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE err = INVALID_HANDLE_VALUE;
    HANDLE job = nullptr;
    PROCESS_INFORMATION process = {};
    HANDLE to_child = INVALID_HANDLE_VALUE;   /* the test's end of a piped input */
    HANDLE from_child = INVALID_HANDLE_VALUE; /* the test's end of a piped output */
    std::vector<std::string> paths;           /* files made, removed again at the end */

    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child()
    {
        if (process.hProcess != nullptr) {
            /* The job ends what the child started; the child itself may not
             * have made it into the job. */
            if (job != nullptr)
                TerminateJobObject(job, 1);
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, TimeLimitMs);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        if (job != nullptr)
            CloseHandle(job);
        for (HANDLE h : {in, out, err, to_child, from_child}) {
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
        for (const std::string &path : paths)
            DeleteFileA(path.c_str());
    }

    /* Makes a file of the test's own that the child inherits, readable and
     * writable, in 'h'. */
    bool MakeFile(const char *prefix, HANDLE &h)
    {
        char path[MAX_PATH + 1];
        if (GetTempFileNameA(BTREE_TEST_FILES, prefix, 0, path) == 0) {
            ADD_FAILURE() << "cannot make a file in " << BTREE_TEST_FILES << " (" << LastError()
                          << ")";
            return false;
        }
        paths.emplace_back(path);
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "cannot open " << path << " (" << LastError() << ")";
            return false;
        }
        return true;
    }

    /* Makes a pipe whose one end the child inherits in 'child_end' and whose
     * other end, 'test_end', stays the test's: the child reads from it when
     * 'child_reads', else writes to it. */
    static bool MakePipe(bool child_reads, HANDLE &child_end, HANDLE &test_end)
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE read_end = INVALID_HANDLE_VALUE;
        HANDLE write_end = INVALID_HANDLE_VALUE;
        if (CreatePipe(&read_end, &write_end, &inherit, 0) == 0) {
            ADD_FAILURE() << "cannot make a pipe (" << LastError() << ")";
            return false;
        }
        child_end = child_reads ? read_end : write_end;
        test_end = child_reads ? write_end : read_end;
        if (SetHandleInformation(test_end, HANDLE_FLAG_INHERIT, 0) == 0) {
            ADD_FAILURE() << "cannot keep the test's end of a pipe from the child (" << LastError()
                          << ")";
            return false;
        }
        return true;
    }

    /* Starts the command 'line' with the three files as its standard ones, in
     * a job of its own. The child inherits those three handles alone, named
     * in a handle list: left to itself, CreateProcess passes on every
     * inheritable handle of the test's. CreateProcess may change the command
     * line it is given, hence the copy. */
    bool Start(std::string line)
    {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::vector<char> room(size);
        auto *attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(room.data());
        if (InitializeProcThreadAttributeList(attributes, 1, 0, &size) == 0) {
            ADD_FAILURE() << "cannot make the child's attribute list (" << LastError() << ")";
            return false;
        }
        HANDLE inherited[] = {in, out, err};
        bool started = false;
        STARTUPINFOEXA start = {};
        start.StartupInfo.cb = sizeof start;
        start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        start.StartupInfo.hStdInput = in;
        start.StartupInfo.hStdOutput = out;
        start.StartupInfo.hStdError = err;
        start.lpAttributeList = attributes;
        job = CreateJobObjectA(nullptr, nullptr);
        if (job == nullptr) {
            ADD_FAILURE() << "cannot make a job (" << LastError() << ")";
        } else if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                             inherited, sizeof inherited, nullptr, nullptr) == 0) {
            ADD_FAILURE() << "cannot name the handles the child inherits (" << LastError() << ")";
        } else if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                  &start.StartupInfo, &process) == 0) {
            process = {};
            ADD_FAILURE() << "cannot start " << line << " (" << LastError() << ")";
        } else {
            started = true;
        }
        DeleteProcThreadAttributeList(attributes);
        if (!started)
            return false;
        if (AssignProcessToJobObject(job, process.hProcess) == 0) {
            ADD_FAILURE() << "cannot put the child in its job (" << LastError() << ")";
            return false;
        }
        if (ResumeThread(process.hThread) == static_cast<DWORD>(-1)) {
            ADD_FAILURE() << "cannot resume the child (" << LastError() << ")";
            return false;
        }
        return true;
    }

    /* Waits for the child to end, up to 'ms' milliseconds, and puts in 'r'
     * whether it ended and its status. */
    void Wait(DWORD ms, Result &r)
    {
        DWORD waited = WaitForSingleObject(process.hProcess, ms);
        if (waited == WAIT_FAILED)
            ADD_FAILURE() << "cannot wait for the child (" << LastError() << ")";
        r.ended = waited == WAIT_OBJECT_0;
        if (!r.ended)
            return;
        DWORD code = 0;
        r.exited = GetExitCodeProcess(process.hProcess, &code) != 0;
        if (!r.exited)
            ADD_FAILURE() << "cannot read the child's exit status (" << LastError() << ")";
        r.status = static_cast<long>(code);
    }
};

/* The folder the test's files are made in, made first if need be. */
bool MakeFolder()
{
    if (CreateDirectoryA(BTREE_TEST_FILES, nullptr) == 0 &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        ADD_FAILURE() << "cannot make " << BTREE_TEST_FILES << " (" << LastError() << ")";
        return false;
    }
    return true;
}

/* All of the file 'h', from its start. */
std::string ReadBack(HANDLE h, const char *what)
{
    std::string text;
    if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        ADD_FAILURE() << "cannot read back the child's " << what << " (" << LastError() << ")";
        return text;
    }
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) != 0 && n > 0)
        text.append(buf, n);
    return text;
}

/* Runs the command 'line' with 'input' as its standard input, its standard
 * output and error captured, and waits for it to end, up to the time limit;
 * one still running then is ended, with whatever it started, and counted as
 * hung. */
Result RunCommand(const std::string &input, const std::string &line)
{
    Result r = {false, false, false, 0, "", ""};
    Child c;
    if (!MakeFolder() || !c.MakeFile("bti", c.in) || !c.MakeFile("bto", c.out) ||
        !c.MakeFile("bte", c.err))
        return r;
    DWORD written = 0;
    if (WriteFile(c.in, input.data(), static_cast<DWORD>(input.size()), &written, nullptr) == 0 ||
        written != input.size() ||
        SetFilePointer(c.in, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        ADD_FAILURE() << "cannot write the input (" << LastError() << ")";
        return r;
    }
    if (!c.Start(line))
        return r;
    r.started = true;
    c.Wait(TimeLimitMs, r);
    if (!r.ended) {
        if (TerminateJobObject(c.job, 1) == 0)
            ADD_FAILURE() << "cannot end the hung child (" << LastError() << ")";
        Result ended = {false, false, false, 0, "", ""};
        c.Wait(TimeLimitMs, ended);
    }
    r.out = ReadBack(c.out, "standard output");
    r.err = ReadBack(c.err, "standard error");
    return r;
}

/* The path of the program, quoted as the one word of a command line. */
std::string ProgramLine()
{
    return std::string("\"") + BTREE_PROGRAM + "\"";
}

/* Runs the program on 'input'. */
Result Run(const std::string &input)
{
    return RunCommand(input, ProgramLine());
}

/* What the command interpreter's "pause" prints when standard input has
 * ended, as btree's has when it pauses (the C runtime has read each test's
 * input whole): the bytes that must follow the report. */
const std::string &InterpreterPause()
{
    static const std::string text = RunCommand("", "cmd.exe /c pause").out;
    return text;
}

/* Reads what the child prints on the pipe 'h' into 'out' until it holds
 * 'wanted', for at most the time limit; false once the pipe has ended or
 * failed without it. */
bool ReadUntil(HANDLE h, std::string &out, const std::string &wanted)
{
    for (int waited = 0; waited < TimeLimitMs; waited += 10) {
        if (out.find(wanted) != std::string::npos)
            return true;
        DWORD ready = 0;
        if (PeekNamedPipe(h, nullptr, 0, nullptr, &ready, nullptr) == 0)
            return false;
        if (ready == 0) {
            Sleep(10);
            continue;
        }
        char buf[256];
        DWORD n = 0;
        if (ReadFile(h, buf, sizeof buf, &n, nullptr) == 0)
            return false;
        out.append(buf, n);
    }
    return out.find(wanted) != std::string::npos;
}

/* 'text' as text mode prints it: each line feed as CR LF. */
std::string TextMode(const std::string &text)
{
    std::string printed;
    for (char c : text) {
        if (c == '\n')
            printed += '\r';
        printed += c;
    }
    return printed;
}

#else /* POSIX */

/* The text of errno. */
std::string ErrnoText()
{
    return std::strerror(errno);
}

/* One run of the program as a child: its three standard files, made in the
 * test's folder and unlinked at once (so that nothing is left there however
 * the test ends), and the process, killed and reaped if it still runs when
 * the run is given up. The child gets its three standard descriptors and no
 * other: the test's files are closed on exec, and every other descriptor the
 * test holds, inherited ones included (ctest's log, say), is closed in the
 * child before it runs. */
struct Child {
    int in = -1;
    int out = -1;
    int err = -1;
    pid_t pid = -1;

    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child()
    {
        Stop();
        for (int fd : {in, out, err}) {
            if (fd >= 0)
                close(fd);
        }
    }

    /* Kills and reaps the child if it still runs. */
    void Stop()
    {
        if (pid <= 0)
            return;
        if (kill(pid, SIGKILL) != 0)
            ADD_FAILURE() << "cannot kill the child: " << ErrnoText();
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }

    /* Makes a file of the test's own, already unlinked, in 'fd'. It is
     * given a descriptor above the standard three, which the test may have
     * been started without: one of them would be overwritten when the child
     * gets its own. */
    static bool MakeFile(const char *role, int &fd)
    {
        std::string path = std::string(BTREE_TEST_FILES) + "/" + role + "-XXXXXX";
        fd = mkstemp(path.data());
        if (fd < 0) {
            ADD_FAILURE() << "cannot make a file in " << BTREE_TEST_FILES << ": " << ErrnoText();
            return false;
        }
        if (unlink(path.c_str()) != 0) {
            ADD_FAILURE() << "cannot unlink " << path << ": " << ErrnoText();
            return false;
        }
        if (fd < 3) {
            int above = fcntl(fd, F_DUPFD_CLOEXEC, 3);
            close(fd);
            fd = above;
        }
        if (fd < 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
            ADD_FAILURE() << "cannot keep " << path << " from the child: " << ErrnoText();
            return false;
        }
        return true;
    }

    /* Adds to 'files' the closing of every descriptor above the standard
     * three: in one action where the C library has one (glibc 2.34 and
     * later), else one for each descriptor the test has open now, as its
     * descriptor folder lists them. */
    static int CloseTheRest(posix_spawn_file_actions_t &files)
    {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        return posix_spawn_file_actions_addclosefrom_np(&files, 3);
#else
        DIR *dir = opendir("/proc/self/fd");
        if (dir == nullptr)
            dir = opendir("/dev/fd");
        if (dir == nullptr)
            return errno;
        int e = 0;
        for (const dirent *entry = readdir(dir); entry != nullptr && e == 0; entry = readdir(dir)) {
            char *end = nullptr;
            long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd >= 3 && fd != dirfd(dir))
                e = posix_spawn_file_actions_addclose(&files, static_cast<int>(fd));
        }
        closedir(dir);
        return e;
#endif
    }

    /* Starts the command 'args' (a program's path and its arguments) with
     * the three files as its standard ones. */
    bool Start(std::vector<std::string> args)
    {
        posix_spawn_file_actions_t files;
        int e = posix_spawn_file_actions_init(&files);
        if (e != 0) {
            ADD_FAILURE() << "cannot set up the child's files: " << std::strerror(e);
            return false;
        }
        std::vector<char *> argv;
        argv.reserve(args.size() + 1);
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if ((e = posix_spawn_file_actions_adddup2(&files, in, 0)) != 0 ||
            (e = posix_spawn_file_actions_adddup2(&files, out, 1)) != 0 ||
            (e = posix_spawn_file_actions_adddup2(&files, err, 2)) != 0 ||
            (e = CloseTheRest(files)) != 0)
            ADD_FAILURE() << "cannot set up the child's files: " << std::strerror(e);
        else if ((e = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ)) != 0)
            ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(e);
        posix_spawn_file_actions_destroy(&files);
        if (e != 0)
            pid = -1;
        return e == 0;
    }

    /* Waits for the child to end, up to the time limit, and puts in 'r'
     * whether it ended and how. */
    void Wait(Result &r)
    {
        int status = 0;
        for (int waited = 0; waited < TimeLimitMs; waited += 5) {
            pid_t ended = waitpid(pid, &status, WNOHANG);
            if (ended < 0 && errno != EINTR) {
                ADD_FAILURE() << "cannot wait for the child: " << ErrnoText();
                return;
            }
            if (ended == pid) {
                pid = -1;
                r.ended = true;
                r.exited = WIFEXITED(status);
                r.status = WEXITSTATUS(status);
                return;
            }
            usleep(5000);
        }
    }
};

/* The folder the test's files are made in, made first if need be. */
bool MakeFolder()
{
    if (mkdir(BTREE_TEST_FILES, 0777) != 0 && errno != EEXIST) {
        ADD_FAILURE() << "cannot make " << BTREE_TEST_FILES << ": " << ErrnoText();
        return false;
    }
    return true;
}

/* All of the file 'fd', from its start. */
std::string ReadBack(int fd, const char *what)
{
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t n = pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ADD_FAILURE() << "cannot read back the child's " << what << ": " << ErrnoText();
        if (n <= 0)
            return text;
        text.append(buf, static_cast<std::size_t>(n));
    }
}

/* Runs the command 'args' with 'input' as its standard input, its standard
 * output and error captured, and waits for it to end, up to the time limit;
 * one still running then is killed and counted as hung. */
Result RunCommand(const std::string &input, const std::vector<std::string> &args)
{
    Result r = {false, false, false, 0, "", ""};
    Child c;
    if (!MakeFolder() || !Child::MakeFile("in", c.in) || !Child::MakeFile("out", c.out) ||
        !Child::MakeFile("err", c.err))
        return r;
    for (std::size_t done = 0; done < input.size();) {
        ssize_t n = write(c.in, input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ADD_FAILURE() << "cannot write the input: " << ErrnoText();
            return r;
        }
        done += static_cast<std::size_t>(n);
    }
    if (lseek(c.in, 0, SEEK_SET) != 0) {
        ADD_FAILURE() << "cannot rewind the input: " << ErrnoText();
        return r;
    }
    if (!c.Start(args))
        return r;
    r.started = true;
    c.Wait(r);
    c.Stop();
    r.out = ReadBack(c.out, "standard output");
    r.err = ReadBack(c.err, "standard error");
    return r;
}

/* Runs the program on 'input'. */
Result Run(const std::string &input)
{
    return RunCommand(input, {BTREE_PROGRAM});
}

#endif

/* Checks one run: exit status 0, a prompt end, and 'expected' (the prompt and
 * the report) followed by the pause text: the console layer's on POSIX
 * systems, the command interpreter's on Windows. */
void ExpectRun(const std::string &input, const std::string &expected)
{
    Result r = Run(input);
    ASSERT_TRUE(r.started) << "not run: the harness failed before it could start it";
    SCOPED_TRACE(ErrorText(r));
    ASSERT_TRUE(r.ended) << "still running at the end of its input";
    ASSERT_TRUE(r.exited) << "ended by a signal";
    EXPECT_EQ(r.status, 0);
#ifdef _WIN32
    /* The report comes whole and first, then the interpreter's pause text, in
     * the console's code page. Under wine this shows the order only: wine's
     * system() flushes the program's output itself, so it cannot tell whether
     * btree did. */
    ASSERT_FALSE(InterpreterPause().empty()) << "the command interpreter's pause prints nothing";
    EXPECT_EQ(r.out, TextMode(expected) + InterpreterPause());
#else
    /* The console layer's wait text, and the line feed after the key. */
    EXPECT_EQ(r.out, expected + texts::WaitText + "\n");
#endif
}

/* The harness itself: a child's exit status, its end by a signal and its
 * standard error come back as the child gave them, and the child holds no
 * descriptor of the test's but its standard three, so that no check of a
 * run passes or fails by the harness's fault. */
struct HarnessCase {
    const char *name;
#ifdef _WIN32
    std::string command;
#else
    std::vector<std::string> command;
#endif
    bool exited;     /* whether it is to end through exit */
    long status;     /* its exit status then */
    const char *out; /* its whole standard output, or nullptr for any */
    const char *err; /* a text its standard error holds, or nullptr */
};

void PrintTo(const HarnessCase &c, std::ostream *os)
{
    *os << c.name;
}

const HarnessCase HarnessCases[] = {
#ifdef _WIN32
    {"StatusAndStandardError", "cmd.exe /c \"echo oops 1>&2 & exit 3\"", true, 3, nullptr, "oops"},
#else
    {"StatusAndStandardError",
     {"/bin/sh", "-c", "echo oops >&2; exit 3"},
     true,
     3,
     nullptr,
     "oops"},
    {"DeathByASignal", {"/bin/sh", "-c", "kill -SEGV $$"}, false, 0, nullptr, nullptr},
    /* ls lists the descriptors it holds: the three standard ones and the
     * folder it reads, the lowest free one; any other is the test's. */
    {"OnlyTheStandardDescriptors", {"/bin/ls", "/dev/fd/"}, true, 0, "0\n1\n2\n3\n", nullptr},
#endif
};

class Harness : public testing::TestWithParam<HarnessCase> {};

TEST_P(Harness, ReturnsWhatTheChildDid)
{
    const HarnessCase &c = GetParam();
#ifdef _WIN32
    Result r = RunCommand("", c.command);
#else
    /* A descriptor of the test's that a child could inherit, as it could
     * ctest's log. */
    int extra = open("/dev/null", O_RDONLY);
    ASSERT_GE(extra, 0) << ErrnoText();
    Result r = RunCommand("", c.command);
    close(extra);
#endif
    ASSERT_TRUE(r.started);
    SCOPED_TRACE(ErrorText(r));
    ASSERT_TRUE(r.ended);
    ASSERT_EQ(r.exited, c.exited);
    if (c.exited) {
        EXPECT_EQ(r.status, c.status);
    }
    if (c.out != nullptr) {
        EXPECT_EQ(r.out, c.out);
    }
    if (c.err != nullptr) {
        EXPECT_NE(r.err.find(c.err), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Harness, Harness, testing::ValuesIn(HarnessCases),
                         [](const testing::TestParamInfo<HarnessCase> &test) {
                             return std::string(test.param.name);
                         });

#ifdef _WIN32
/* A child inherits the test's three files for it and no other handle: given
 * the number of an inheritable event of the test's, the probe cannot reach
 * it to reset it. */
TEST(Harness, PassesOnNoOtherHandle)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE event = CreateEventA(&inherit, TRUE, TRUE, nullptr);
    ASSERT_NE(event, nullptr) << LastError();
    Result r = RunCommand("", std::string("\"") + BTREE_HANDLE_PROBE + "\" " +
                                  std::to_string(reinterpret_cast<INT_PTR>(event)));
    const bool still_set = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    CloseHandle(event);
    ASSERT_TRUE(r.started);
    SCOPED_TRACE(ErrorText(r));
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0) << "the child reached the test's event";
    EXPECT_TRUE(still_set) << "the child reset the test's event";
}
#endif

struct Case {
    const char *name;
    std::string input;
    std::string pre, in, post, height, nodes, leaves;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

/* 98 bytes of "A(bb...bQ": a tree A(Q) whose last value is the 98th byte. */
const std::string Long98 = "A(" + std::string(95, 'b') + "Q";

const Case Cases[] = {
    {"Example", "A(B(D,E),C(F))\n", "ABDECF", "DBEAFC", "DEBFCA", "3", "6", "3"},
    {"EmptyLine", "\n", "", "", "", "0", "0", "0"},
    {"NoInputAtAll", "", "", "", "", "0", "0", "0"},
    {"NoLineFeedAtEnd", "A(B,C)", "ABC", "BAC", "BCA", "2", "3", "2"},
    /* Each value in the parentheses replaces the one before: the last one
     * read is the child. Z, the 100th byte, is never read. */
    {"OnlyFirst99BytesRead", Long98 + "RZ)\n", "AR", "RA", "RA", "2", "2", "1"},
    {"NulEndsTheLine", std::string("A(B\0,C)\n", 8), "AB", "BA", "BA", "2", "2", "1"},
    /* Read as a value, a CR here would become A's left child. */
    {"WindowsLineEnd", "A(B(D,E),C(F)\r\n", "ABDECF", "DBEAFC", "DEBFCA", "3", "6", "3"},
    /* CR LF counts as the one byte it is read as. */
    {"WindowsLineEndAtTheLimit", Long98 + "\r\nZ\n", "AQ", "QA", "QA", "2", "2", "1"},
    {"LoneCarriageReturnIsAValue", "A(\r,B)\n", "A\rB", "\rAB", "\rBA", "2", "3", "2"},
    {"CarriageReturnAtEndOfInput", "A(B,\r", "AB\r", "BA\r", "B\rA", "2", "3", "2"},
    /* The 99th byte, a CR with nothing after it: a value like any other. */
    {"CarriageReturnAsThe99thAndLastByte", Long98 + "\r", "A\r", "\rA", "\rA", "2", "2", "1"},
    {"CtrlZEndsTheInput", "A(\x1a,B)\n", "A", "A", "A", "1", "1", "1"},
    {"HighBytesAreValues", "\x80(\xB5,\xFF)\n", "\x80\xB5\xFF", "\xB5\x80\xFF", "\xB5\xFF\x80", "2",
     "3", "2"},
    {"BlanksAreValues", " ( , )\n", "   ", "   ", "   ", "2", "3", "2"},
    {"Malformed", "AB(C)D)(E\n", "ACE", "ECA", "ECA", "3", "3", "1"},
    /* A left spine A to J, each with a right leaf, J with two: counts of two
     * digits, printed in decimal. */
    {"CountsOfTenAndMore", "A(B(C(D(E(F(G(H(I(J(T,U),S),R),Q),P),O),N),M),L),K)\n",
     "ABCDEFGHIJTUSRQPONMLK", "TJUISHRGQFPEODNCMBLAK", "TUJSIRHQGPFOENDMCLBKA", "11", "21", "11"},
};

class Line : public testing::TestWithParam<Case> {};

TEST_P(Line, PrintsItsReport)
{
    const Case &c = GetParam();
    using namespace texts;
    ExpectRun(c.input, Prompt + PreLabel + c.pre + "\n" + InLabel + c.in + "\n" + PostLabel +
                           c.post + "\n" + HeightLabel + c.height + "\n" + NodesLabel + c.nodes +
                           "\n" + LeavesLabel + c.leaves + "\n");
}

INSTANTIATE_TEST_SUITE_P(Program, Line, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case> &test) {
                             return std::string(test.param.name);
                         });

} // namespace

#ifdef _WIN32

/* Behind pipes that stay open, as when another program drives btree: the
 * prompt shows before the line is read, and the report before the pause
 * waits, which then waits for a key. A piped standard output is fully
 * buffered by Microsoft's C runtime, so this fails there if either flush is
 * dropped. Wine's C runtime does not buffer a pipe, so under wine it checks
 * the order and the wait only, not the flushes. */
TEST(Program, BehindPipesPromptsBeforeTheReadAndReportsBeforeThePause)
{
    Child c;
    ASSERT_TRUE(MakeFolder() && c.MakeFile("bte", c.err) &&
                Child::MakePipe(true, c.in, c.to_child) &&
                Child::MakePipe(false, c.out, c.from_child) && c.Start(ProgramLine()));
    /* Only the child holds its ends now, so that its output ends with it. */
    CloseHandle(c.in);
    CloseHandle(c.out);
    c.in = c.out = INVALID_HANDLE_VALUE;

    Result r = {false, false, false, 0, "", ""};
    std::string got;
    EXPECT_TRUE(ReadUntil(c.from_child, got, TextMode(texts::Prompt)))
        << "no prompt before the line is typed";
    const std::string line = "A(B)\n";
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(c.to_child, line.data(), static_cast<DWORD>(line.size()), &written,
                          nullptr) != 0 &&
                written == line.size())
        << "cannot type the line (" << LastError() << ")";
    const std::string report = texts::Prompt + texts::PreLabel + "AB\n" + texts::InLabel + "BA\n" +
                               texts::PostLabel + "BA\n" + texts::HeightLabel + "2\n" +
                               texts::NodesLabel + "2\n" + texts::LeavesLabel + "1\n";
    EXPECT_TRUE(ReadUntil(c.from_child, got, TextMode(report))) << "no report before the pause";
    c.Wait(100, r);
    EXPECT_FALSE(r.ended) << "the pause did not wait for a key";

    /* A key ends the wait. */
    EXPECT_TRUE(WriteFile(c.to_child, "x", 1, &written, nullptr) != 0 && written == 1)
        << "cannot type the key (" << LastError() << ")";
    c.Wait(TimeLimitMs, r);
    EXPECT_TRUE(r.ended) << "still waiting after a key";
    EXPECT_TRUE(r.exited && r.status == 0) << "status " << r.status;
    ReadUntil(c.from_child, got, "the end of the pipe");
    EXPECT_EQ(got, TextMode(report) + InterpreterPause());
    if (HasFailure())
        ADD_FAILURE() << ErrorText(
            Result{true, true, true, 0, "", ReadBack(c.err, "standard error")});
}

#endif
