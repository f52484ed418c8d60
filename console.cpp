/* console.cpp - the console behaviour the driver relies on, for Windows and
 * for POSIX systems. This is the one file that knows which system it is on. */

#include "console.h"

#include <cstdio>

#ifdef _WIN32

#include <cstdlib>

/* Standard input is in text mode here, so the C runtime has already turned
 * each CR LF into LF. A piped standard output is fully buffered by the C
 * runtime, so the prompt is flushed first. */
void ReadLine(char *str, std::size_t size)
{
    fflush(stdout);
    if (fgets(str, static_cast<int>(size), stdin) == nullptr)
        str[0] = '\0';
}

/* The command interpreter's own "pause" shows its text in the console's code
 * page and waits for a key. What the program printed is flushed first, as the
 * C runtime asks of callers of system(), so that a redirected report comes
 * before the interpreter's text. */
void Pause()
{
    fflush(stdout);
    (void)system("pause");
}

#else /* POSIX */

#include <cerrno>
#include <termios.h>
#include <unistd.h>

/* The byte that marks the end of a text file on Windows. */
static const int CtrlZ = 0x1A;

/* What the Windows console of code page 936 shows while "pause" waits:
 * "Press any key to continue. . ." */
static const char PauseText[] = "\xC7\xEB\xB0\xB4\xC8\xCE\xD2\xE2\xBC\xFC\xBC\xCC\xD0\xF8. . .";

/* Reads as Windows text mode does, so that a line saved by a Windows editor
 * builds the same tree here: CR LF counts as one LF, toward the size limit
 * too, and Ctrl-Z (0x1A) ends the input. A CR at the end of input is kept.
 * The C library flushes a line-buffered standard output before it reads, but
 * not a fully buffered one (a pipe, a file), hence the flush. */
void ReadLine(char *str, std::size_t size)
{
    fflush(stdout);
    std::size_t n = 0;
    while (n < size - 1) {
        int c = getchar();
        if (c == EOF || c == CtrlZ)
            break;
        if (c == '\r') {
            int next = getchar();
            if (next == EOF) {
                str[n++] = '\r';
                break;
            }
            if (next == '\n')
                c = '\n';
            else
                ungetc(next, stdin);
        }
        str[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    str[n] = '\0';
}

/* Waits for one byte from standard input's descriptor, or for its end or a
 * failure. The descriptor, not the stdio stream: what the line read left in
 * the stream's buffer, the rest of a line over 99 bytes, was typed before the
 * wait and is never read, as the command interpreter, which reads the handle,
 * never sees it either. */
static void WaitForByte()
{
    unsigned char key;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
}

/* Stands in for the command interpreter's "pause", with no shell involved.
 *
 * On a terminal, one key press ends the wait: the terminal is switched, on a
 * copy of its settings, to reading single bytes without echo and with the
 * signal keys off, so that Ctrl-C is a key like any other and the settings are
 * always restored before returning. Any bytes left of a key that sends several
 * (an arrow key) are discarded with the restore. When standard input is not a
 * terminal, one byte more or the end of input ends the wait. */
void Pause()
{
    struct termios saved;

    fflush(stdout);
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved) != 0) {
        fputs(PauseText, stdout);
        fflush(stdout);
        WaitForByte();
        fputs("\n", stdout);
        return;
    }

    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    /* Raw before the text is shown, so a key pressed on seeing it counts. */
    (void)tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    fputs(PauseText, stdout);
    fflush(stdout);

    WaitForByte();
    (void)tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    fputs("\n", stdout);
}

#endif
