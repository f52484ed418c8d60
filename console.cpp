/* console.cpp - the console behaviour the driver relies on, for Windows and
 * for POSIX systems. This is the one file that knows which system it is on. */

#include "console.h"

#include <cstdio>

#ifdef _WIN32

#include <cstdlib>
#include <windows.h>

/* Standard input is in text mode here, so the C runtime has already turned
 * each CR LF into LF. A piped standard output is fully buffered by the C
 * runtime, so the prompt is flushed first. */
void ReadLine(char *str, std::size_t size)
{
    fflush(stdout);
    if (fgets(str, static_cast<int>(size), stdin) == nullptr)
        str[0] = '\0';
}

/* Ctrl-C and Ctrl-Break while the command interpreter's "pause" waits: they
 * reach every process on the console, this one too, whose default handling
 * would end it with STATUS_CONTROL_C_EXIT. The interpreter deals with them as
 * it does; this program only carries on, as a POSIX caller of system()
 * ignores SIGINT and SIGQUIT while the command runs. Any other event (the
 * console closed, the user logging off) goes on to the default handling. */
static BOOL WINAPI CarryOnAfterCtrlC(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

/* The command interpreter's own "pause" shows its text in the console's code
 * page and waits for a key. What the program printed is flushed first, as the
 * C runtime asks of callers of system(), so that a redirected report comes
 * before the interpreter's text. The control handler is in place only while
 * the interpreter runs. */
void Pause()
{
    fflush(stdout);
    (void)SetConsoleCtrlHandler(CarryOnAfterCtrlC, TRUE);
    (void)system("pause");
    (void)SetConsoleCtrlHandler(CarryOnAfterCtrlC, FALSE);
}

#else /* POSIX */

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

/* A write to a pipe or socket whose reader has gone fails with EPIPE instead
 * of ending the program with SIGPIPE, for the whole run, as on Windows: the
 * rest of the report is lost, the wait still waits for its key, and the
 * program still ends with status 0. Set before main runs, so that no write
 * of the driver's comes first. */
static bool IgnoreBrokenPipes()
{
    (void)signal(SIGPIPE, SIG_IGN);
    return true;
}
[[maybe_unused]] static const bool BrokenPipesIgnored = IgnoreBrokenPipes();

/* The byte that marks the end of a text file on Windows. */
static const int CtrlZ = 0x1A;

/* What the Windows console of code page 936 shows while "pause" waits:
 * "Press any key to continue. . ." */
static const char PauseText[] = "\xC7\xEB\xB0\xB4\xC8\xCE\xD2\xE2\xBC\xFC\xBC\xCC\xD0\xF8. . .";

/* Whether a failed read only found nothing to read yet: standard input was
 * left non-blocking (O_NONBLOCK, as a crashed program can leave a terminal,
 * or as another program shares a pipe), or a signal came. Neither is the end
 * of input. */
static bool NothingYet(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

/* Waits until standard input has something to read, its end or an error:
 * for a non-blocking descriptor, in place of the wait its read would have
 * done. Its flags stay as they are, as they belong to whoever shares it. */
static void AwaitInput()
{
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

/* One byte of standard input through stdio, as getchar gives it, but on a
 * non-blocking descriptor it waits for the byte instead of taking "nothing
 * yet" for the end of input. */
static int NextByte()
{
    for (;;) {
        errno = 0;
        int c = getchar();
        if (c != EOF || ferror(stdin) == 0 || !NothingYet(errno))
            return c;
        int error = errno;
        clearerr(stdin);
        if (error != EINTR)
            AwaitInput();
    }
}

/* Reads as Windows text mode does, so that a line saved by a Windows editor
 * builds the same tree here: CR LF counts as one LF, toward the size limit
 * too, and Ctrl-Z (0x1A) ends the input. A CR at the end of input is kept.
 * A NUL is a byte like any other here: the read goes on to the line feed.
 * The C library flushes a line-buffered standard output before it reads, but
 * not a fully buffered one (a pipe, a file), hence the flush. */
void ReadLine(char *str, std::size_t size)
{
    fflush(stdout);
    std::size_t n = 0;
    while (n < size - 1) {
        int c = NextByte();
        if (c == EOF || c == CtrlZ)
            break;
        if (c == '\r') {
            int next = NextByte();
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

/* Reads one byte from standard input's descriptor, waiting for it also when
 * the descriptor is non-blocking; returns what read returned last (1, 0 at
 * the end of input, -1 on a failure). The descriptor, not the stdio stream:
 * what the line read left in the stream's buffer, the rest of a line over 99
 * bytes, was typed before the wait and is never read, as the command
 * interpreter, which reads the handle, never sees it either. One byte and no
 * more: whatever comes after the key is left for the next reader. */
static ssize_t ReadKey()
{
    for (;;) {
        unsigned char key;
        ssize_t n = read(STDIN_FILENO, &key, 1);
        if (n >= 0 || !NothingYet(errno))
            return n;
        if (errno != EINTR)
            AwaitInput();
    }
}

/* The wait on a terminal. */
static struct termios saved; /* the settings to restore */
static struct termios raw;   /* a copy of them for reading single keys */
/* Whether the terminal may hold 'raw' now: set before the switch, cleared
 * after the restore. */
static bool raw_on = false;

/* The signals the wait holds back and acts on itself: those whose default
 * action ends the program and that can be caught (a terminal that hangs up,
 * kill, timeout, timers, limits on CPU time and file size, abort, a power
 * failure, the faults that a kill can send as well; SIGPIPE is ignored
 * throughout), those that stop it as a job, and SIGCONT; below, the
 * real-time signals too, whose numbers are known only at run time. SIGKILL
 * and SIGSTOP cannot be caught. Some are not on every system. */
static const int Caught[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
    SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM,
    SIGPROF,   SIGSYS,  SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

static sigset_t ListCaught()
{
    sigset_t caught;
    sigemptyset(&caught);
    for (int sig : Caught)
        sigaddset(&caught, sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < NSIG; sig++)
        sigaddset(&caught, sig);
#endif
    return caught;
}

/* Of the signals in 'caught', those the wait acts on: not those ignored when
 * it began (they stay ignored; SIGCONT aside, as acting on it changes nothing
 * of the program's being continued), nor those the caller held back. */
static sigset_t OursOf(const sigset_t &caught, const sigset_t &held_before)
{
    sigset_t ours;
    sigemptyset(&ours);
    for (int sig = 1; sig < NSIG; sig++) {
        struct sigaction now;
        if (sigismember(&caught, sig) != 1 || sigismember(&held_before, sig) == 1 ||
            sigaction(sig, nullptr, &now) != 0)
            continue;
        if (sig == SIGCONT || now.sa_handler != SIG_IGN)
            sigaddset(&ours, sig);
    }
    return ours;
}

/* Makes 'raw' from 'saved': single bytes without waiting for a line, no
 * echo, no signal keys, no flow control, no CR translation, and every other
 * setting as it was. */
static void MakeRaw()
{
    raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
}

/* Whether this program may use the terminal: it is the terminal's
 * foreground job, or the terminal is not its controlling one and so has no
 * jobs. */
static bool InForeground()
{
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground == -1 || foreground == getpgrp();
}

/* Switches the terminal to 'raw', unless this program is a job in the
 * background there: such a job neither changes the terminal nor reads it. */
static void EnterRaw(int when)
{
    if (!InForeground())
        return;
    raw_on = true;
    if (tcsetattr(STDIN_FILENO, when, &raw) != 0)
        raw_on = false;
}

/* Puts the saved settings back if raw mode may be on, unless this program
 * is a job in the background: the settings there are the shell's, or those
 * of the job in the foreground (SIGTTOU is held back, so nothing would stop
 * it from replacing them). */
static void LeaveRaw(int when)
{
    if (!raw_on || !InForeground())
        return;
    (void)tcsetattr(STDIN_FILENO, when, &saved);
    raw_on = false;
}

/* Lets 'sig', held back and maybe pending, act as its default action would,
 * then holds it back again with its disposition as before. A pending stop
 * signal stops the program right here, in the kernel's own order: one that a
 * SIGCONT has followed was discarded by it and does nothing, as for a
 * program without handlers, and any number of them count as one stop. A
 * signal that ends the program ends it here. */
static void ActAsDefault(int sig)
{
    struct sigaction dfl = {};
    struct sigaction before = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    (void)sigaction(sig, &dfl, &before);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
    (void)sigprocmask(SIG_BLOCK, &only, nullptr);
    (void)sigaction(sig, &before, nullptr);
}

static bool Stops(int sig)
{
    return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
}

/* Whether a SIGCONT is pending, and so the program has been continued since
 * it was last taken; takes it. */
static bool TakeContinue()
{
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    struct timespec now = {0, 0};
    return sigtimedwait(&cont, nullptr, &now) == SIGCONT;
}

/* Acts on every signal of 'ours' that is pending, with the terminal
 * restored first: one that ends the program ends it; one that stops it
 * stops it, and once continued in the foreground the wait goes on in raw
 * mode. Returns whether the program was continued (a SIGCONT was pending). */
static bool ActOnSignals(const sigset_t &ours)
{
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    for (int sig = 1; sig < NSIG; sig++)
        if (sig != SIGCONT && !Stops(sig) && sigismember(&ours, sig) == 1 &&
            sigismember(&pending, sig) == 1) {
            LeaveRaw(TCSANOW);
            ActAsDefault(sig);
        }
    for (int sig = 1; sig < NSIG; sig++)
        if (Stops(sig) && sigismember(&ours, sig) == 1 && sigismember(&pending, sig) == 1) {
            LeaveRaw(TCSANOW);
            ActAsDefault(sig);
        }
    return sigismember(&ours, SIGCONT) == 1 && TakeContinue();
}

/* Raw mode again where it was left, in the foreground: after a stop that
 * restored the terminal, made from the settings found now, which the shell
 * handed back (they keep an stty typed while the program was stopped); after
 * SIGSTOP, which cannot be caught and leaves the terminal raw, the settings
 * found are no one's to keep (a shell that does not restore its own, dash,
 * hands back raw mode), so those saved before stay the ones to restore. */
static void BackToRaw(bool continued)
{
    if ((raw_on && !continued) || !InForeground())
        return;
    struct termios now;
    if (!raw_on && tcgetattr(STDIN_FILENO, &now) == 0) {
        saved = now;
        MakeRaw();
    }
    EnterRaw(TCSANOW);
}

/* Whether a read of standard input can succeed at all: not when it is open
 * for writing only. Such a read fails at once, and the wait does not wait
 * for input that it could never read. */
static bool OpenForReading()
{
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    return flags < 0 || (flags & O_ACCMODE) != O_WRONLY;
}

/* What the wait does next. */
enum class Next { Read, Again, End };

/* A job in the background that reads the terminal is stopped by SIGTTIN, but
 * held back the signal only makes the read fail; so the wait sends it as the
 * kernel does, to the whole job, and acts on it on the next round. If it did
 * not stop the program the round before ('sent' and not 'continued'), the
 * job's process group is orphaned, and there a read fails for good. */
static Next StopInBackground(bool &sent, bool continued)
{
    if (sent && !continued)
        return Next::End;
    sent = true;
    (void)kill(0, SIGTTIN);
    return Next::Again;
}

/* Waits until standard input has a byte to read or a signal is pending
 * ('signals' is a signalfd, or -1 where none could be had: then it looks
 * again every 50 ms). */
static Next AwaitKeyOrSignal(int signals)
{
    struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {signals, POLLIN, 0}};
    const bool with_signals = signals >= 0;
    int ready = poll(p, with_signals ? 2 : 1, with_signals ? -1 : 50);
    if (ready < 0)
        return errno == EINTR ? Next::Again : Next::End;
    return ready > 0 && p[0].revents != 0 ? Next::Read : Next::Again;
}

/* Waits, with every signal of 'ours' held back, until a key, the end of input
 * or a failure of the read, acting on the signals that come meanwhile. */
static void WaitForKey(const sigset_t &ours, int signals)
{
    const bool readable = OpenForReading();
    const bool stops_in_background = sigismember(&ours, SIGTTIN) == 1;
    bool sent_ttin = false;
    for (;;) {
        bool continued = ActOnSignals(ours);
        BackToRaw(continued);
        const bool foreground = InForeground();
        Next next = Next::Read;
        if (!foreground && stops_in_background)
            next = StopInBackground(sent_ttin, continued);
        else if (readable && foreground)
            next = AwaitKeyOrSignal(signals);
        if (next == Next::End)
            return;
        if (next == Next::Again)
            continue;
        sent_ttin = false;
        unsigned char key;
        if (read(STDIN_FILENO, &key, 1) >= 0)
            return;
        /* Nothing yet; or EIO, as the job was put in the background
         * meanwhile, and the next round stops it. Else the read failed. */
        if (!NothingYet(errno) && !(errno == EIO && stops_in_background && !InForeground()))
            return;
    }
}

/* Stands in for the command interpreter's "pause", with no shell involved.
 *
 * On a terminal, one key press ends the wait: the terminal is switched, on a
 * copy of its settings, to reading single bytes without echo and with the
 * signal keys off, so that Ctrl-C is a key like any other and the settings are
 * always restored before returning. Any bytes left of a key that sends several
 * (an arrow key) are discarded with the restore. The signals that end or stop
 * the program are held back throughout, from before the settings are read,
 * and the wait acts on them itself: it restores the settings, then lets the
 * signal act as its default action would. So the program ends or stops as if
 * it had not caught the signal, and a SIGCONT that follows a stop signal
 * continues it, however close behind. When standard input is not a terminal,
 * one byte more or the end of input ends the wait. */
void Pause()
{
    fflush(stdout);
    const sigset_t caught = ListCaught();
    sigset_t before;
    (void)sigprocmask(SIG_BLOCK, &caught, &before);
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved) != 0) {
        (void)sigprocmask(SIG_SETMASK, &before, nullptr);
        fputs(PauseText, stdout);
        fflush(stdout);
        (void)ReadKey();
        fputs("\n", stdout);
        return;
    }

    const sigset_t ours = OursOf(caught, before);
    const int signals = signalfd(-1, &ours, SFD_NONBLOCK | SFD_CLOEXEC);
    raw_on = false;
    MakeRaw();
    /* Raw before the text is shown, so a key pressed on seeing it counts.
     * In the background nothing was switched, and there the text is written
     * with the signals as they were, so that a terminal that stops a
     * background job's output (stty tostop) stops it with SIGTTOU. */
    EnterRaw(TCSAFLUSH);
    if (!raw_on)
        (void)sigprocmask(SIG_SETMASK, &before, nullptr);
    fputs(PauseText, stdout);
    fflush(stdout);
    (void)sigprocmask(SIG_BLOCK, &caught, nullptr);

    WaitForKey(ours, signals);
    LeaveRaw(TCSAFLUSH);
    if (signals >= 0)
        (void)close(signals);
    /* A signal that came after the key acts now, as it would have without
     * the wait, with the terminal restored. */
    (void)sigprocmask(SIG_SETMASK, &before, nullptr);
    fputs("\n", stdout);
}

#endif
