// Running programs as child processes and waiting for them.
#pragma once
#include <string>
#include <vector>
#include <sys/types.h>

// Runs argv (PATH search when argv[0] has no "/"), stdin from /dev/null.
// Exit status 0..255 (127: could not start), or -1 (fork/wait failed,
// killed by a signal).
int spawn_wait(const std::vector<std::string>& argv);
// Runs argv inside root after chroot(root) and chdir("/"): 126 when the
// root cannot be entered, otherwise as spawn_wait.
int spawn_chroot(const std::string& root, const std::vector<std::string>& argv);
// Waits for pid: exit status, or -1 (signal or wait failure).
int wait_child(pid_t pid);
// argv as the char* array execvp wants (pointers into argv).
std::vector<char*> exec_argv(const std::vector<std::string>& argv);
