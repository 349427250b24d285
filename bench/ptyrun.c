/* Runs a program on a pseudo-terminal of its own and presses one key once it
 * waits for one: once the terminal is out of canonical mode. Writes what the
 * terminal was given to the file named first, and exits with the program's
 * status. For bench/startup, and for the package check, which gives -c:
 * then it exits with 3 when the program left the terminal's settings other
 * than it found them, and 4 when it ended without waiting for the key. With
 * -k, the key's bytes are KEY, not the letter k.
 *
 *   ptyrun [-c] [-k KEY] OUTPUT PROGRAM [ARGUMENT...]
 */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

/* Whether two settings of a terminal are the same in every part. */
static int same(const struct termios* a, const struct termios* b)
{
    for (int at = 0; at < NCCS; ++at) {
        if (a->c_cc[at] != b->c_cc[at]) {
            return 0;
        }
    }
    return a->c_iflag == b->c_iflag && a->c_oflag == b->c_oflag && a->c_cflag == b->c_cflag
        && a->c_lflag == b->c_lflag;
}

int main(int argc, char** argv)
{
    const int checking = argc > 1 && argv[1][0] == '-' && argv[1][1] == 'c' && argv[1][2] == '\0';
    if (checking) {
        --argc;
        ++argv;
    }
    const char* key = "k";
    if (argc > 2 && strcmp(argv[1], "-k") == 0) {
        key = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        fprintf(stderr, "usage: ptyrun [-c] [-k KEY] OUTPUT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    FILE* output = fopen(argv[1], "wb");
    int master = -1;
    int slave = -1;
    struct termios found;
    if (output == NULL || openpty(&master, &slave, NULL, NULL, NULL) != 0 || tcgetattr(slave, &found) != 0) {
        perror("ptyrun");
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        close(slave);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int pressed = 0;
    int status = 0;
    for (;;) {
        struct pollfd ready = {master, POLLIN, 0};
        if (poll(&ready, 1, 10) > 0) {
            char chunk[4096];
            const ssize_t got = read(master, chunk, sizeof chunk);
            if (got > 0) {
                fwrite(chunk, 1, (size_t)got, output);
            }
        }
        struct termios settings;
        if (!pressed && tcgetattr(slave, &settings) == 0 && (settings.c_lflag & ICANON) == 0) {
            pressed = write(master, key, strlen(key)) == (ssize_t)strlen(key);
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            break;
        }
    }
    /* What the program wrote just before it ended. */
    for (;;) {
        struct pollfd ready = {master, POLLIN, 0};
        char chunk[4096];
        ssize_t got = 0;
        if (poll(&ready, 1, 0) <= 0 || (got = read(master, chunk, sizeof chunk)) <= 0) {
            break;
        }
        fwrite(chunk, 1, (size_t)got, output);
    }
    fclose(output);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    struct termios after;
    if (checking && code == 0 && (tcgetattr(slave, &after) != 0 || !same(&found, &after))) {
        fprintf(stderr, "ptyrun: %s left the terminal's settings other than it found them\n", argv[2]);
        return 3;
    }
    if (checking && code == 0 && !pressed) {
        fprintf(stderr, "ptyrun: %s ended without waiting for a key\n", argv[2]);
        return 4;
    }
    return code;
}
