/* Runs a program single-stepped under ptrace, with address space layout
 * randomisation off and nothing preloaded, and counts the instructions it
 * runs natively, from its first after exec to its exit, the dynamic loader
 * included. Writes "INSTRUCTIONS PEAK_KB FAULTS SYSCALLS" to the file named
 * first, and exits with the program's status. The program gets this
 * process's environment, standard input, output and error. With -m, the
 * program runs as it is, not stepped, and the count is 0: then the rest is
 * of the program alone, from its exec to its exit: its peak resident memory
 * (VmHWM, which belongs to the memory exec made, and so leaves out what the
 * process held before it), its page faults and the system calls it made,
 * read under ptrace at its exit. With -k (x86_64), the
 * count is of the instructions after the program's first read(2) of
 * standard input, the key's, returns: from the key to the exit. For
 * bench/startup and bench/keylatency.
 *
 *   stepcount [-m|-k] RESULT PROGRAM [ARGUMENT...]
 */
#define _GNU_SOURCE
#include <signal.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

/* Reads the lines of the process's file /proc/PID/NAME, handing each to
 * take until it returns nonzero; -1 where nothing took a line. */
static long fromproc(pid_t pid, const char* name, long (*take)(const char* line))
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/%s", (int)pid, name);
    FILE* file = fopen(path, "r");
    char line[1024];
    long found = -1;
    while (file != NULL && found < 0 && fgets(line, sizeof line, file) != NULL) {
        found = take(line);
    }
    if (file != NULL) {
        fclose(file);
    }
    return found;
}

/* The minor and major page faults so far, of /proc/PID/stat's one line. */
static long faultsof(const char* line)
{
    /* The fields after the command's name, which ends with ')'. */
    const char* at = strrchr(line, ')');
    unsigned long minor = 0;
    unsigned long major = 0;
    if (at == NULL || sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %lu %*u %lu", &minor, &major) != 2) {
        return -1;
    }
    return (long)(minor + major);
}

/* The peak resident memory in kB, /proc/PID/status's VmHWM line. */
static long peakof(const char* line)
{
    return strncmp(line, "VmHWM:", 6) == 0 ? strtol(line + 6, NULL, 10) : -1;
}

static long faults(pid_t pid)
{
    return fromproc(pid, "stat", faultsof);
}

static long peak(pid_t pid)
{
    return fromproc(pid, "status", peakof);
}

/* Runs the traced program, stopped after its exec, to its end, stopping at
 * each system call's entry and exit and at its exit: writes its peak
 * memory, its page faults since the exec and its system calls. */
static int measure(pid_t pid, FILE* result)
{
    ptrace(PTRACE_SETOPTIONS, pid, NULL, (void*)(long)(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXIT));
    const long faultsatexec = faults(pid);
    long kb = -1;
    long faulted = -1;
    long syscalls = 0;
    int insyscall = 0;
    int signo = 0;
    int status = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, NULL, (void*)(long)signo) != 0 || waitpid(pid, &status, 0) != pid) {
            perror("stepcount: PTRACE_SYSCALL");
            return 2;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        signo = 0;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            /* Each call stops on its way in and on its way out; exit_group
             * on its way in only. */
            syscalls += !insyscall;
            insyscall = !insyscall;
        } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            kb = peak(pid);
            faulted = faults(pid) - faultsatexec;
        } else if (WSTOPSIG(status) != SIGTRAP) {
            signo = WSTOPSIG(status);
        }
    }
    fprintf(result, "0 %ld %ld %ld\n", kb, faulted, syscalls);
    fclose(result);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int main(int argc, char** argv)
{
    const int stepped = !(argc > 1 && strcmp(argv[1], "-m") == 0);
    const int fromkey = argc > 1 && strcmp(argv[1], "-k") == 0;
    if (!stepped || fromkey) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        fprintf(stderr, "usage: stepcount [-m|-k] RESULT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
#ifndef __x86_64__
    if (fromkey) {
        fprintf(stderr, "stepcount: -k is for x86_64 only\n");
        return 2;
    }
#endif
    FILE* result = fopen(argv[1], "w");
    if (result == NULL) {
        perror("stepcount");
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        personality(ADDR_NO_RANDOMIZE);
        ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {0};
    unsigned long long instructions = 0;
    /* The stop after exec, where the count begins. */
    if (wait4(pid, &status, 0, &usage) != pid || !WIFSTOPPED(status)) {
        fprintf(stderr, "stepcount: %s did not start\n", argv[2]);
        return 2;
    }
    if (!stepped) {
        return measure(pid, result);
    }
    int signo = 0;
    /* Whether the instructions count yet: from the start, or from the key. */
    int counting = !fromkey;
    for (;;) {
        int keyread = 0;
#ifdef __x86_64__
        if (!counting) {
            /* The next instruction is a syscall (0F 05) of read (0) on
             * descriptor 0: the read that waits for the key. */
            struct user_regs_struct registers;
            ptrace(PTRACE_GETREGS, pid, NULL, &registers);
            const long code = ptrace(PTRACE_PEEKTEXT, pid, (void*)registers.rip, NULL);
            keyread = (code & 0xFFFF) == 0x050F && registers.rax == 0 && registers.rdi == 0;
        }
#endif
        if (ptrace(PTRACE_SINGLESTEP, pid, NULL, (void*)(long)signo) != 0) {
            perror("stepcount: PTRACE_SINGLESTEP");
            return 2;
        }
        if (wait4(pid, &status, 0, &usage) != pid) {
            perror("stepcount: wait4");
            return 2;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        /* A stop for a step, or for a signal the program is to get. */
        signo = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        if (signo == 0 && counting) {
            ++instructions;
        }
        counting = counting || (signo == 0 && keyread);
    }
    fprintf(result, "%llu %ld %ld 0\n", instructions, usage.ru_maxrss, usage.ru_minflt + usage.ru_majflt);
    fclose(result);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
