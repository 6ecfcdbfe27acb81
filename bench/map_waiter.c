/* Starts a program and prints how long it took from the exec to the first mapping of one of
 * its top-level windows, seen as a MapNotify on the root window (no window manager runs, so
 * top-level windows are the root's children). Then waits for the program and passes a SIGTERM
 * on to it, so the caller can keep measuring the running program and end it cleanly.
 *
 *   map_waiter PROGRAM [ARGUMENT...]
 *   prints: mapped_ms=<milliseconds> cpu_ms=<milliseconds> pid=<pid>
 *           (mapped_ms=-1 when nothing mapped in 30 s, or in MAP_WAITER_TIMEOUT_MS when set:
 *           a program that starts in the tray may map nothing of its own on the root)
 *
 * cpu_ms is the time the program's threads had spent on the CPU when its window was mapped: on a
 * loaded machine it moves far less than the wall time.
 */
#define _POSIX_C_SOURCE 200809L

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static volatile pid_t child = -1;

static void pass_on(int signal_number) {
  if (child > 0) kill(child, signal_number);
}

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* The _NET_WM_PID of a window, -1 when it has none. */
static long window_pid(Display* display, Window window, Atom net_wm_pid) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != NULL && count == 1 && format == 32)
    pid = (long)*(unsigned long*)data;
  if (data != NULL) XFree(data);
  return pid;
}

/* Time on the CPU of every thread of a process, in milliseconds, -1 when it cannot be read. */
static double cpu_ms(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/task", (long)pid);
  DIR* tasks = opendir(path);
  if (tasks == NULL) return -1;
  unsigned long long total = 0;
  struct dirent* entry;
  while ((entry = readdir(tasks)) != NULL) {
    if (entry->d_name[0] == '.') continue;
    char stat_path[400];
    snprintf(stat_path, sizeof stat_path, "%s/%s/schedstat", path, entry->d_name);
    FILE* file = fopen(stat_path, "r");
    unsigned long long run = 0;
    if (file != NULL) {
      if (fscanf(file, "%llu", &run) == 1) total += run;
      fclose(file);
    }
  }
  closedir(tasks);
  return (double)total / 1e6;
}

static int ignore_errors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error; /* a window that is gone again before we read its property */
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: map_waiter PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "map_waiter: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  const Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  struct sigaction action = {0};
  action.sa_handler = pass_on;
  sigaction(SIGTERM, &action, NULL);
  sigaction(SIGINT, &action, NULL);

  const char* timeout_text = getenv("MAP_WAITER_TIMEOUT_MS");
  const double timeout = timeout_text != NULL ? atof(timeout_text) : 30000.0;
  const double start = now_ms();
  child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[1], argv + 1);
    perror("map_waiter: exec");
    _exit(127);
  }

  double mapped = -1;
  double cpu_at_map = -1;
  const int fd = ConnectionNumber(display);
  while (mapped < 0 && now_ms() - start < timeout) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || event.xmap.override_redirect) continue;
      if (window_pid(display, event.xmap.window, net_wm_pid) == (long)child) {
        mapped = now_ms() - start;
        cpu_at_map = cpu_ms(child);
        break;
      }
    }
    if (mapped >= 0) break;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    struct timeval wait = {0, 100000};
    select(fd + 1, &readable, NULL, NULL, &wait);
    int status;
    if (waitpid(child, &status, WNOHANG) == child) {
      child = -1;
      break;
    }
  }
  printf("mapped_ms=%.1f cpu_ms=%.1f pid=%ld\n", mapped, cpu_at_map, (long)child);
  fflush(stdout);
  XCloseDisplay(display);

  if (child < 0) return 1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
