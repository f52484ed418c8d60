/* program_test.cpp - the whole program as a user meets it: the bytes given on
 * standard input, the exact bytes printed on standard output, the exit status,
 * and a prompt end when the input runs out. It runs the btree built beside it,
 * on POSIX systems and on Windows alike; only starting the program differs.
 *
 * On Windows text mode prints each line feed as CR LF, and what follows the
 * report is the command interpreter's own pause text, which the test takes
 * from a run of the interpreter's "pause" by itself. */

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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
    bool ended;      /* whether it ended by itself in time */
    bool exited;     /* whether it ended through exit, not by a signal (on
                      * Windows a crash shows in the status instead) */
    long status;     /* its exit status, when it exited */
    std::string out; /* everything it printed on standard output */
};

/* The whole of the file at 'path', as bytes. */
std::string Contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifdef _WIN32

/* A file handle that the child inherits. */
HANDLE Inheritable(const char *path, DWORD access, DWORD creation)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, creation,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

/* Runs the command 'line' with 'input' as its standard input, its standard
 * output captured and its standard error discarded, and waits for it to end,
 * up to the time limit; one still running then is terminated and counted as
 * hung. CreateProcess may change the command line it is given, hence the
 * copy. */
Result RunCommand(const std::string &input, std::string line)
{
    Result r = {false, false, 0, ""};
    char dir[MAX_PATH + 1];
    char in_path[MAX_PATH + 1];
    char out_path[MAX_PATH + 1];
    if (GetTempPathA(sizeof dir, dir) == 0 || GetTempFileNameA(dir, "bti", 0, in_path) == 0 ||
        GetTempFileNameA(dir, "bto", 0, out_path) == 0) {
        ADD_FAILURE() << "cannot make temporary files";
        return r;
    }
    {
        std::ofstream file(in_path, std::ios::binary);
        file << input;
        if (!file.flush())
            ADD_FAILURE() << "cannot write the input";
    }

    HANDLE in = Inheritable(in_path, GENERIC_READ, OPEN_EXISTING);
    HANDLE out = Inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = Inheritable("NUL", GENERIC_WRITE, OPEN_EXISTING);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in;
    start.hStdOutput = out;
    start.hStdError = err;
    /* The run in a job of its own, so that a hung one ends whole, the
     * command interpreter it may have started included. */
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    PROCESS_INFORMATION child = {};
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE ||
        job == nullptr) {
        ADD_FAILURE() << "cannot open the child's standard files or make its job";
    } else if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                              nullptr, nullptr, &start, &child) == 0) {
        ADD_FAILURE() << "cannot start " << line << " (error " << GetLastError() << ")";
    } else {
        if (AssignProcessToJobObject(job, child.hProcess) == 0)
            ADD_FAILURE() << "cannot put the child in its job";
        ResumeThread(child.hThread);
        r.ended = WaitForSingleObject(child.hProcess, TimeLimitMs) == WAIT_OBJECT_0;
        if (r.ended) {
            DWORD code = 0;
            r.exited = GetExitCodeProcess(child.hProcess, &code) != 0;
            r.status = static_cast<long>(code);
        } else {
            TerminateJobObject(job, 1);
            WaitForSingleObject(child.hProcess, INFINITE);
        }
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    if (job != nullptr)
        CloseHandle(job);
    for (HANDLE h : {in, out, err}) {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }

    r.out = Contents(out_path);
    DeleteFileA(in_path);
    DeleteFileA(out_path);
    return r;
}

/* Runs the program, its path quoted as the one word of its command line. */
Result Run(const std::string &input)
{
    return RunCommand(input, std::string("\"") + BTREE_PROGRAM + "\"");
}

/* What the command interpreter's "pause" prints when standard input has
 * ended, as btree's has when it pauses (the C runtime has read each test's
 * input whole): the bytes that must follow the report. */
const std::string &InterpreterPause()
{
    static const std::string text = RunCommand("", "cmd.exe /c pause").out;
    return text;
}

#else /* POSIX */

/* Runs the program with 'input' as its standard input, its standard output
 * captured and its standard error discarded, and waits for it to end, up to
 * the time limit; one still running then is killed and counted as hung. */
Result Run(const std::string &input)
{
    Result r = {false, false, 0, ""};
    char in_path[] = "/tmp/btree-in-XXXXXX";
    char out_path[] = "/tmp/btree-out-XXXXXX";
    int in_fd = mkstemp(in_path);
    int out_fd = mkstemp(out_path);
    if (in_fd < 0 || out_fd < 0)
        ADD_FAILURE() << "cannot make temporary files";
    if (write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        ADD_FAILURE() << "cannot write the input";
    close(in_fd);
    close(out_fd);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, in_path, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out_path, O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::string program = BTREE_PROGRAM;
    char *argv[] = {program.data(), nullptr};

    pid_t pid;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv, environ) != 0) {
        ADD_FAILURE() << "cannot start " << BTREE_PROGRAM;
    } else {
        int status = 0;
        for (int waited = 0; waited < TimeLimitMs && !r.ended; waited += 5) {
            r.ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!r.ended)
                usleep(5000);
        }
        if (r.ended) {
            r.exited = WIFEXITED(status);
            r.status = WEXITSTATUS(status);
        } else {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    posix_spawn_file_actions_destroy(&files);

    r.out = Contents(out_path);
    unlink(in_path);
    unlink(out_path);
    return r;
}

#endif

/* Checks one run: exit status 0, a prompt end, and 'expected' (the prompt and
 * the report) followed by the pause text: the console layer's on POSIX
 * systems, the command interpreter's on Windows. */
void ExpectRun(const std::string &input, const std::string &expected)
{
    Result r = Run(input);
    ASSERT_TRUE(r.ended) << "still running at the end of its input";
    ASSERT_TRUE(r.exited) << "ended by a signal";
    EXPECT_EQ(r.status, 0);
#ifdef _WIN32
    /* Text mode prints each line feed as CR LF. The report comes whole and
     * first, then the interpreter's pause text, in the console's code page.
     * Under wine this shows the order only: wine's system() flushes the
     * program's output itself, so it cannot tell whether btree did. */
    std::string report;
    for (char c : expected) {
        if (c == '\n')
            report += '\r';
        report += c;
    }
    ASSERT_FALSE(InterpreterPause().empty()) << "the command interpreter's pause prints nothing";
    EXPECT_EQ(r.out, report + InterpreterPause());
#else
    /* The console layer's wait text, and the line feed after the key. */
    EXPECT_EQ(r.out, expected + texts::WaitText + "\n");
#endif
}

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
