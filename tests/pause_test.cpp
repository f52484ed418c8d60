/* pause_test.cpp - the wait for a key at the end of a run, on a terminal: the
 * program runs on a pseudo-terminal, waits after its report until a key
 * arrives, ends with status 0 whatever the key (Ctrl-C included), and leaves
 * the terminal's settings as it found them. */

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

namespace {

/* GBK: "Press any key to continue. . ." */
const std::string PauseText = "\xC7\xEB\xB0\xB4\xC8\xCE\xD2\xE2\xBC\xFC\xBC\xCC\xD0\xF8. . .";

/* Reads what the program prints on the terminal 'master' until 'out' ends
 * with 'wanted', for at most ten seconds. */
bool ReadUntil(int master, std::string &out, const std::string &wanted)
{
    for (int waited = 0; waited < 10000; waited += 50) {
        if (out.size() >= wanted.size() &&
            out.compare(out.size() - wanted.size(), wanted.size(), wanted) == 0)
            return true;
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buf[256];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                return false;
            out.append(buf, static_cast<size_t>(n));
        }
    }
    return false;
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

bool SameSettings(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct Key {
    const char *name;
    std::string bytes;
};

void PrintTo(const Key &k, std::ostream *os)
{
    *os << k.name;
}

class PauseOnTerminal : public testing::TestWithParam<Key> {};

TEST_P(PauseOnTerminal, WaitsForOneKeyAndRestoresTheTerminal)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave_name = ptsname(master);
    /* Held open to read the terminal's settings before and after the run. */
    int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        /* The terminal becomes the child's controlling terminal, so that a
         * Ctrl-C there would reach it as a signal if the program let it. */
        setsid();
        int fd = open(slave_name.c_str(), O_RDWR);
        if (fd < 0)
            _exit(127);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        execl(BTREE_PROGRAM, BTREE_PROGRAM, static_cast<char *>(nullptr));
        _exit(127);
    }

    std::string out;
    ASSERT_EQ(write(master, "A(B)\n", 5), 5);
    ASSERT_TRUE(ReadUntil(master, out, PauseText)) << out;

    /* It goes on waiting while no key arrives. */
    usleep(200000);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);

    const Key &key = GetParam();
    ASSERT_EQ(write(master, key.bytes.data(), key.bytes.size()),
              static_cast<ssize_t>(key.bytes.size()));
    std::string rest;
    EXPECT_TRUE(ReadUntil(master, rest, "\r\n"));
    ASSERT_TRUE(Ended(pid, status));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    /* The key is not echoed; the line feed after it is all that follows. */
    EXPECT_EQ(rest, "\r\n");

    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(SameSettings(before, after));
    /* Nothing of the key is left behind for whatever reads the terminal next. */
    ASSERT_EQ(fcntl(slave, F_SETFL, O_NONBLOCK), 0);
    char left;
    EXPECT_EQ(read(slave, &left, 1), -1);

    close(slave);
    close(master);
}

const Key Keys[] = {
    {"Letter", "x"},           /* a plain key */
    {"CtrlC", "\x03"},         /* interrupts, if the signal keys are left on */
    {"CtrlBackslash", "\x1c"}, /* quits, likewise */
    {"CtrlS", "\x13"},         /* stops output, if flow control is left on */
    {"ArrowKey", "\x1b[A"},    /* one key, several bytes */
};

INSTANTIATE_TEST_SUITE_P(Pause, PauseOnTerminal, testing::ValuesIn(Keys),
                         [](const testing::TestParamInfo<Key> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
