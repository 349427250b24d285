/* Runs a program single-stepped under ptrace, with address space layout
 * randomisation off and nothing preloaded, and counts the instructions it
 * runs natively, from its first after exec to its exit, the dynamic loader
 * included. Writes "INSTRUCTIONS MAXRSS_KB FAULTS" (the child's peak resident
 * memory and its page faults, from wait4) to the file named first, and exits
 * with the program's status. The program gets this process's environment,
 * standard input, output and error. With -m, the program runs as it is, not
 * stepped, for its memory alone, and the count is 0. With -k (x86_64), the
 * count is of the instructions after the program's first read(2) of
 * standard input, the key's, returns: from the key to the exit. For
 * bench/startup and bench/keylatency.
 *
 *   stepcount [-m|-k] RESULT PROGRAM [ARGUMENT...]
 */
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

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
        if (stepped) {
            ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        }
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {0};
    unsigned long long instructions = 0;
    if (!stepped) {
        if (wait4(pid, &status, 0, &usage) != pid) {
            perror("stepcount: wait4");
            return 2;
        }
        goto done;
    }
    /* The stop after exec, where the count begins. */
    if (wait4(pid, &status, 0, &usage) != pid || !WIFSTOPPED(status)) {
        fprintf(stderr, "stepcount: %s did not start\n", argv[2]);
        return 2;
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
done:
    fprintf(result, "%llu %ld %ld\n", instructions, usage.ru_maxrss, usage.ru_minflt + usage.ru_majflt);
    fclose(result);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
