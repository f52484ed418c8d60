/* console_ctrl_test.cpp - Ctrl-C and Ctrl-Break pressed while the command
 * interpreter's "pause" waits reach btree too, and do not end it: it still
 * returns 0 once the pause returns. Windows only.
 *
 * btree.exe runs in a process group of its own on this test's console, with
 * its standard input an open pipe so that the pause waits, and receives
 * CTRL_BREAK_EVENT (Ctrl-C cannot be sent to a group of its own). Where no
 * console control event reaches a process (wine delivers none), the test
 * says so and is skipped. */

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "expected_texts.h"

namespace {

/* A handle, closed when it goes out of scope. */
class Handle {
  public:
    Handle() = default;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle()
    {
        Close();
    }
    void Close()
    {
        if (h != nullptr && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        h = nullptr;
    }
    HANDLE h = nullptr;
};

std::string Why(const char *call)
{
    return std::string(call) + " failed with error " + std::to_string(GetLastError());
}

/* btree.exe in a new process group, its standard input a pipe from this test
 * and its standard output and error one pipe to it. Going out of scope ends
 * it if it is still running, and closes every handle. */
class Btree {
  public:
    Btree() = default;
    Btree(const Btree &) = delete;
    Btree &operator=(const Btree &) = delete;
    ~Btree()
    {
        if (process.h != nullptr && WaitForSingleObject(process.h, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process.h, 1);
            WaitForSingleObject(process.h, 10000);
        }
    }

    testing::AssertionResult Start()
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        Handle in_read;
        Handle out_write;
        if (!CreatePipe(&in_read.h, &in.h, &inherit, 0) ||
            !CreatePipe(&out.h, &out_write.h, &inherit, 0))
            return testing::AssertionFailure() << Why("CreatePipe");
        /* Only the child's ends are inherited. */
        if (!SetHandleInformation(in.h, HANDLE_FLAG_INHERIT, 0) ||
            !SetHandleInformation(out.h, HANDLE_FLAG_INHERIT, 0))
            return testing::AssertionFailure() << Why("SetHandleInformation");
        STARTUPINFOA start = {};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = in_read.h;
        start.hStdOutput = out_write.h;
        start.hStdError = out_write.h;
        std::string command = std::string("\"") + BTREE_PROGRAM + "\"";
        PROCESS_INFORMATION info = {};
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                            nullptr, nullptr, &start, &info))
            return testing::AssertionFailure() << Why("CreateProcess");
        process.h = info.hProcess;
        CloseHandle(info.hThread);
        id = info.dwProcessId;
        return testing::AssertionSuccess();
    }

    /* Reads what btree prints into 'printed' until it holds 'wanted' and
     * 'more' bytes after it, for at most ten seconds. */
    bool ReadUntil(const std::string &wanted, std::size_t more = 0)
    {
        for (int waited = 0; waited < 10000; waited += 20) {
            std::size_t at = printed.find(wanted);
            if (at != std::string::npos && printed.size() >= at + wanted.size() + more)
                return true;
            DWORD ready = 0;
            if (!PeekNamedPipe(out.h, nullptr, 0, nullptr, &ready, nullptr))
                return false;
            if (ready == 0) {
                Sleep(20);
                continue;
            }
            char buf[256];
            DWORD n = 0;
            if (!ReadFile(out.h, buf, sizeof buf, &n, nullptr) || n == 0)
                return false;
            printed.append(buf, n);
        }
        return false;
    }

    testing::AssertionResult Type(const std::string &bytes)
    {
        DWORD n = 0;
        if (!WriteFile(in.h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) ||
            n != bytes.size())
            return testing::AssertionFailure() << Why("WriteFile");
        return testing::AssertionSuccess();
    }

    /* Whether it ends within 'ms' milliseconds, and its exit code if so. */
    bool Ends(DWORD ms, DWORD &code)
    {
        return WaitForSingleObject(process.h, ms) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(process.h, &code) != 0;
    }

    Handle process;
    Handle in;
    Handle out;
    DWORD id = 0;
    std::string printed;
};

/* The prompt as the C runtime's text mode writes it: CR LF. */
const std::string PromptShown = texts::Prompt.substr(0, texts::Prompt.size() - 1) + "\r\n";

TEST(ConsoleCtrl, CtrlBreakDuringThePauseLeavesTheStatusZero)
{
    /* First, whether an event reaches a process at all here: btree reading
     * its line, with no handler of its own, ends on it. */
    {
        Btree probe;
        ASSERT_TRUE(probe.Start());
        ASSERT_TRUE(probe.ReadUntil(PromptShown)) << probe.printed;
        if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, probe.id))
            GTEST_SKIP() << Why("GenerateConsoleCtrlEvent")
                         << ": no console control event can be sent here (as under wine)";
        DWORD code = 0;
        if (!probe.Ends(5000, code))
            GTEST_SKIP() << "a CTRL_BREAK_EVENT sent to a process of this test's own did not "
                            "reach it within 5 s (wine delivers none): nothing to test here";
    }

    Btree btree;
    ASSERT_TRUE(btree.Start());
    ASSERT_TRUE(btree.ReadUntil(PromptShown)) << btree.printed;
    ASSERT_TRUE(btree.Type("A(B)\n"));
    /* The report, and at least a byte of the pause's own text: the pause
     * has begun. */
    ASSERT_TRUE(btree.ReadUntil(texts::LeavesLabel + "1\r\n", 1)) << btree.printed;
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, btree.id))
        << Why("GenerateConsoleCtrlEvent");
    DWORD code = 0;
    /* The command interpreter may end its pause on the event, or go on
     * waiting; either way btree has not been ended by it. */
    if (!btree.Ends(500, code)) {
        btree.in.Close();
        ASSERT_TRUE(btree.Ends(10000, code)) << "still running after its input ended";
    }
    /* STATUS_CONTROL_C_EXIT, 3221225786, if the event ended it. */
    EXPECT_EQ(code, 0u) << btree.printed;
}

} // namespace
