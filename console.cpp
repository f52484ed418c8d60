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
#include <signal.h>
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

/* The wait on a terminal, shared with the signal handlers below. */
static struct termios saved; /* the settings found when the wait began */
static struct termios raw;   /* a copy of them for reading single keys */
/* Whether the terminal may hold 'raw' now: set before the switch, cleared
 * after the restore, so that a handler never leaves raw mode behind. */
static volatile sig_atomic_t raw_on = 0;

/* The signals caught while the wait is in raw mode: those whose default
 * action ends the program and that a user or the system may send (a
 * terminal that hangs up, kill, timeout, timers, limits on CPU time and file
 * size, abort, a power failure; SIGPIPE is ignored throughout), those that
 * stop it as a job, and SIGCONT; below, the real-time signals too, whose
 * numbers are known only at run time. SIGKILL and SIGSTOP cannot be caught.
 * Some are not on every system. */
static const int Caught[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
    SIGXCPU,   SIGXFSZ, SIGABRT, SIGTRAP, SIGSYS,  SIGTSTP, SIGTTIN, SIGTTOU,   SIGCONT,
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
};
/* All of them, made once before the wait, so that the handlers need not
 * work it out; and for each, what it was before the wait. */
static sigset_t caught;
static struct sigaction previous[NSIG];
static bool replaced[NSIG];

static void ListCaught()
{
    sigemptyset(&caught);
    for (int sig : Caught)
        sigaddset(&caught, sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < NSIG; sig++)
        sigaddset(&caught, sig);
#endif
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
 * background there: such a job neither changes the terminal nor reads it
 * (its read stops it, as any job's does, until it is brought back). */
static void EnterRaw(int when)
{
    if (!InForeground())
        return;
    raw_on = 1;
    if (tcsetattr(STDIN_FILENO, when, &raw) != 0)
        raw_on = 0;
}

/* Puts the saved settings back if raw mode may be on, unless this program
 * is a job in the background: the settings there are the shell's, or those
 * of the job in the foreground, and a handler (which holds SIGTTOU back)
 * would replace them. Returns whether it put them back. */
static bool LeaveRaw(int when)
{
    if (raw_on == 0 || !InForeground())
        return false;
    (void)tcsetattr(STDIN_FILENO, when, &saved);
    raw_on = 0;
    return true;
}

/* Delivers 'sig', which a handler is handling, again with its default action:
 * the program ends or stops as if it had not been caught, and the caller sees
 * that in its status. Returns once the program is continued, or at once where
 * that action does nothing (a stop signal to an orphaned process group). */
static void RaiseAsDefault(int sig)
{
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    (void)sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
    (void)raise(sig);
}

/* The handlers call only async-signal-safe functions and keep errno for the
 * call they interrupt. Each runs with every caught signal held back. */

static void Catch(int sig, void (*handler)(int))
{
    struct sigaction act = {};
    act.sa_handler = handler;
    act.sa_mask = caught;
    act.sa_flags = SA_RESTART;
    (void)sigaction(sig, &act, nullptr);
}

/* A signal that ends the program: the terminal is restored first. */
static void OnEndingSignal(int sig)
{
    (void)LeaveRaw(TCSANOW);
    RaiseAsDefault(sig);
}

/* A signal that stops the program: the terminal is restored for whatever
 * takes it over meanwhile. Once continued in the foreground, the settings
 * the shell hands back are the ones to restore from then on (they keep an
 * stty typed while the program was stopped), and the wait goes on in raw
 * mode made from them. That holds only if the terminal was left in the
 * user's settings: after SIGSTOP, which leaves it raw, a shell that does not
 * restore its own (dash) hands back raw mode, which is no one's to keep, so
 * the settings saved before stay those to restore. In the background the
 * settings are the shell's own, and are left alone. */
static void OnStoppingSignal(int sig)
{
    int error = errno;
    (void)LeaveRaw(TCSANOW);
    RaiseAsDefault(sig);
    Catch(sig, OnStoppingSignal);
    if (raw_on == 0 && InForeground() && tcgetattr(STDIN_FILENO, &saved) == 0)
        MakeRaw();
    EnterRaw(TCSANOW);
    errno = error;
}

/* Continued, whatever stopped it (SIGSTOP too, which cannot be caught and
 * leaves the terminal raw while stopped): the settings a shell set for
 * itself meanwhile are replaced by raw mode again, if the program is in the
 * foreground. After such a stop the terminal's settings are no longer the
 * user's own, so the ones saved before stay those to restore. */
static void OnContinue(int /* sig */)
{
    int error = errno;
    EnterRaw(TCSANOW);
    errno = error;
}

/* Installs the handlers. A signal ignored when the program started stays
 * ignored; SIGCONT is caught in any case, as catching it changes nothing of
 * the program's being continued. */
static void CatchSignals()
{
    for (int sig = 1; sig < NSIG; sig++) {
        replaced[sig] = false;
        if (sigismember(&caught, sig) != 1 || sigaction(sig, nullptr, &previous[sig]) != 0)
            continue;
        if (sig != SIGCONT && previous[sig].sa_handler == SIG_IGN)
            continue;
        if (sig == SIGCONT)
            Catch(sig, OnContinue);
        else if (sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU)
            Catch(sig, OnStoppingSignal);
        else
            Catch(sig, OnEndingSignal);
        replaced[sig] = true;
    }
}

/* Gives every caught signal back what it was before the wait. */
static void UncatchSignals()
{
    for (int sig = 1; sig < NSIG; sig++)
        if (replaced[sig])
            (void)sigaction(sig, &previous[sig], nullptr);
}

/* Stands in for the command interpreter's "pause", with no shell involved.
 *
 * On a terminal, one key press ends the wait: the terminal is switched, on a
 * copy of its settings, to reading single bytes without echo and with the
 * signal keys off, so that Ctrl-C is a key like any other and the settings are
 * always restored before returning. Any bytes left of a key that sends several
 * (an arrow key) are discarded with the restore. While it waits, a signal
 * that ends or stops the program restores the settings first; once continued
 * in the foreground, the wait is back in raw mode. When standard input is not
 * a terminal, one byte more or the end of input ends the wait. */
void Pause()
{
    fflush(stdout);
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved) != 0) {
        fputs(PauseText, stdout);
        fflush(stdout);
        WaitForByte();
        fputs("\n", stdout);
        return;
    }

    MakeRaw();
    ListCaught();

    /* The handlers and the switch to raw mode (and at the end the restore
     * and the handlers' removal) happen with the signals held back, so that
     * one arriving in between finds the terminal and the handlers agreeing. */
    sigset_t hold = caught;
    sigset_t before;
    (void)sigprocmask(SIG_BLOCK, &hold, &before);
    CatchSignals();
    /* Raw before the text is shown, so a key pressed on seeing it counts. */
    EnterRaw(TCSAFLUSH);
    (void)sigprocmask(SIG_SETMASK, &before, nullptr);
    fputs(PauseText, stdout);
    fflush(stdout);

    WaitForByte();
    (void)sigprocmask(SIG_BLOCK, &hold, &before);
    LeaveRaw(TCSAFLUSH);
    UncatchSignals();
    (void)sigprocmask(SIG_SETMASK, &before, nullptr);
    fputs("\n", stdout);
}

#endif
