// KV Pondrel: a desktop widget that measures the loudness of dropped audio files.

#include "shell_app.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ProgramOptions.h"

namespace {

using pondrel::shell::ShellApp;
using pondrel::shell::ShellContext;

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

// The context is built on its own thread with a large stack, as the entry waits.
std::unique_ptr<ShellContext> buildContext() {
  pthread_attr_t attributes;
  pthread_t thread;
  std::unique_ptr<ShellContext> context;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, kContextStack) != 0) {
    fatal("KV Pondrel: cannot prepare the start-up thread");
  }
  const auto body = +[](void* out) -> void* {
    pthread_setname_np(pthread_self(), "Pondrel start");
    auto& target = *static_cast<std::unique_ptr<ShellContext>*>(out);
    target = std::make_unique<ShellContext>();
    target->assets = pondrel::shell::indexEmbeddedAssets();
    return nullptr;
  };
  if (pthread_create(&thread, &attributes, body, &context) != 0) fatal("KV Pondrel: cannot start the start-up thread");
  pthread_attr_destroy(&attributes);
  if (pthread_join(thread, nullptr) != 0 || !context) fatal("KV Pondrel: start-up thread failed");
  return context;
}

}  // namespace

int main(int argc, char** argv) {
  const auto context = buildContext();
  // GTK's own options (--display and the like) first; the rest is answered before the display is opened.
  gtk_parse_args(&argc, &argv);
  kv::platform::ProgramUsage usage;
  usage.product = context->title;
  usage.program = "pondrel";
  usage.version = context->version;
  const int answered = kv::platform::AnswerCommandLine(
      kv::platform::ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc), {}, false), usage);
  if (answered >= 0) return answered;
  if (!gtk_init_check(&argc, &argv)) fatal("error while starting KV Pondrel: no display");

  ShellApp app(*context);
  std::string error;
  if (!app.build(error)) fatal("error while starting KV Pondrel: " + error);

  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        std::string failure;
        if (!static_cast<ShellApp*>(data)->setup(failure)) fatal("KV Pondrel: setup failed: " + failure);
        return G_SOURCE_REMOVE;
      },
      &app, nullptr);
  return app.run();
}
