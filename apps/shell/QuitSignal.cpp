#include "QuitSignal.h"

#include <glib-unix.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace iplug {

QuitSignal::QuitSignal()
{
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  mFd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  // Without the fd nobody would read it: the signal ends the program the default way instead.
  if (mFd < 0) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

QuitSignal::~QuitSignal()
{
  if (mWatch) g_source_remove(mWatch);
  // The mask stays: threads of the libraries may outlive this object, and they must not take the signal either.
  if (mFd >= 0) close(mFd);
}

void QuitSignal::Watch(std::function<void()> onSignal)
{
  if (mFd < 0 || mWatch) return;
  mOnSignal = std::move(onSignal);
  mWatch = g_unix_fd_add(mFd, G_IO_IN, +[](gint fd, GIOCondition, gpointer self) {
    signalfd_siginfo info;
    bool got = false;
    while (true) {
      const ssize_t n = read(fd, &info, sizeof info);
      if (n == ssize_t(sizeof info)) {
        got = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    if (got) static_cast<QuitSignal*>(self)->mOnSignal();
    return gboolean(G_SOURCE_CONTINUE);
  }, this);
}

}  // namespace iplug
