/* program_test.cpp - the whole program as a user meets it: the bytes given on
 * standard input, the exact bytes printed on standard output, the exit status,
 * and a prompt end when the input runs out.
 *
 *   program_test [GoogleTest flags] [--crlf] [-- COMMAND...]
 *
 * Without a command it runs the btree built beside it. --crlf is for a Windows
 * build: text mode prints each line feed as CR LF, and what follows the report
 * is the command interpreter's own pause text, so only the report is compared. */

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char **environ; // NOLINT(readability-redundant-declaration): not every unistd.h has it

namespace {

std::vector<std::string> command; /* the program under test and its arguments */
bool crlf = false;                /* whether it prints line feeds as CR LF */

/* The program's texts, byte for byte, in GBK. In English: "Enter the sequence
 * to build the linked binary tree from:", "Pre-order of bt:", "In-order of
 * bt:", "Post-order of bt:", "Height of bt:", "Node count of bt:", "Leaf count
 * of bt:", and the pause's "Press any key to continue. . .". */
const std::string Prompt = "\xC7\xEB\xCA\xE4\xC8\xEB\xBD\xA8\xC1\xA2\xB6\xFE\xB2\xE6\xC1\xB4"
                           "\xB1\xED\xB5\xC4\xD0\xF2\xC1\xD0\xA3\xBA\n";
const std::string PreLabel = "bt\xB5\xC4\xCF\xC8\xD0\xF2\xB1\xE9\xC0\xFA:";
const std::string InLabel = "bt\xB5\xC4\xD6\xD0\xD0\xF2\xB1\xE9\xC0\xFA:";
const std::string PostLabel = "bt\xB5\xC4\xBA\xF3\xD0\xF2\xB1\xE9\xC0\xFA:";
const std::string HeightLabel = "bt\xB5\xC4\xB8\xDF\xB6\xC8:";
const std::string NodesLabel = "bt\xB5\xC4\xBD\xE1\xB5\xE3\xCA\xFD:";
const std::string LeavesLabel = "bt\xB5\xC4\xD2\xB6\xD7\xD3\xBD\xE1\xB5\xE3\xCA\xFD:";
const std::string PauseText = "\xC7\xEB\xB0\xB4\xC8\xCE\xD2\xE2\xBC\xFC\xBC\xCC\xD0\xF8. . .\n";

struct Result {
    bool ended;      /* whether it ended by itself in time */
    int status;      /* wait status, when it ended */
    std::string out; /* everything it printed on standard output */
};

/* Runs the program with 'input' as its standard input and its standard error
 * discarded, and waits for it to end, up to a minute (an emulator's first
 * start is slow); one still running then is killed and counted as hung. */
Result Run(const std::string &input)
{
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
    std::vector<char *> argv;
    argv.reserve(command.size() + 1);
    for (std::string &arg : command)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    Result r = {false, 0, ""};
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << command[0];
    } else {
        for (int waited = 0; waited < 60000 && !r.ended; waited += 5) {
            r.ended = waitpid(pid, &r.status, WNOHANG) == pid;
            if (!r.ended)
                usleep(5000);
        }
        if (!r.ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    posix_spawn_file_actions_destroy(&files);

    std::ifstream out(out_path, std::ios::binary);
    r.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    unlink(in_path);
    unlink(out_path);
    return r;
}

/* 'text' with each line feed as the program under test prints it. */
std::string Lines(const std::string &text)
{
    if (!crlf)
        return text;
    std::string s;
    for (char c : text) {
        if (c == '\n')
            s += '\r';
        s += c;
    }
    return s;
}

/* Checks one run: exit status 0, a prompt end, and 'expected' (the prompt and
 * the report) followed by the pause text, exactly. */
void ExpectRun(const std::string &input, const std::string &expected)
{
    Result r = Run(input);
    ASSERT_TRUE(r.ended) << "still running at the end of its input";
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    if (crlf) {
        /* The report whole and first: the interpreter's text comes after it.
         * Under wine this shows the order only: wine's system() flushes the
         * program's output itself, so it cannot tell whether btree did. */
        EXPECT_EQ(r.out.substr(0, Lines(expected).size()), Lines(expected));
        EXPECT_GT(r.out.size(), Lines(expected).size()) << "no pause text after the report";
    } else {
        EXPECT_EQ(r.out, expected + PauseText);
    }
}

TEST(Program, PrintsTheExampleByteForByte)
{
    ExpectRun("A(B(D,E),C(F))\n", "\xC7\xEB\xCA\xE4\xC8\xEB\xBD\xA8\xC1\xA2\xB6\xFE\xB2\xE6\xC1\xB4"
                                  "\xB1\xED\xB5\xC4\xD0\xF2\xC1\xD0\xA3\xBA\n"
                                  "bt\xB5\xC4\xCF\xC8\xD0\xF2\xB1\xE9\xC0\xFA:ABDECF\n"
                                  "bt\xB5\xC4\xD6\xD0\xD0\xF2\xB1\xE9\xC0\xFA:DBEAFC\n"
                                  "bt\xB5\xC4\xBA\xF3\xD0\xF2\xB1\xE9\xC0\xFA:DEBFCA\n"
                                  "bt\xB5\xC4\xB8\xDF\xB6\xC8:3\n"
                                  "bt\xB5\xC4\xBD\xE1\xB5\xE3\xCA\xFD:6\n"
                                  "bt\xB5\xC4\xD2\xB6\xD7\xD3\xBD\xE1\xB5\xE3\xCA\xFD:3\n");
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
    {"CarriageReturnAtTheLimitEndsTheInput", Long98 + "\r", "A\r", "\rA", "\rA", "2", "2", "1"},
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
    ExpectRun(c.input, Prompt + PreLabel + c.pre + "\n" + InLabel + c.in + "\n" + PostLabel +
                           c.post + "\n" + HeightLabel + c.height + "\n" + NodesLabel + c.nodes +
                           "\n" + LeavesLabel + c.leaves + "\n");
}

INSTANTIATE_TEST_SUITE_P(Program, Line, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    int i = 1;
    for (; i < argc && std::string(argv[i]) != "--"; i++) {
        if (std::string(argv[i]) == "--crlf") {
            crlf = true;
        } else {
            std::fprintf(stderr, "usage: %s [--crlf] [-- COMMAND...]\n", argv[0]);
            return 2;
        }
    }
    for (i++; i < argc; i++)
        command.push_back(argv[i]);
    if (command.empty())
        command.push_back(BTREE_PROGRAM);
    return RUN_ALL_TESTS();
}
