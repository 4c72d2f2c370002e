/*
 * Maps a command name and its JSON arguments to a result. The settings commands are answered on
 * the calling thread and work on the shared state under its mutex, while a measurement goes to the
 * worker pool together with its reply callback. Arguments are checked before anything is stored or
 * queued.
 */
#include "commands.h"

#include "analyze_file.h"
#include "page_path.h"

#include <exception>

namespace pondrel {

namespace {

CommandResult refusedArgument(const char* command, const char* argument) {
  return {false, std::string("Befehl ") + command + ": Argument \"" + argument + "\" fehlt oder ist ungültig"};
}

// The result points into `args`, so it must not be used after that object is gone.
const nlohmann::json* argument(const nlohmann::json& args, const char* name) {
  if (!args.is_object()) return nullptr;
  const auto found = args.find(name);
  return found == args.end() ? nullptr : &*found;
}

}  // namespace

void Commands::invoke(const std::string& name, const nlohmann::json& args, CommandReply reply) {
  if (name == "analyze") {
    analyze(args, std::move(reply));
  } else if (name == "load_settings") {
    reply(loadSettings());
  } else if (name == "save_settings") {
    reply(saveSettings(args));
  } else {
    reply({false, "Unbekannter Befehl: " + name});
  }
}

CommandResult Commands::loadSettings() {
  const std::lock_guard lock(state_.mutex);
  return {true, state_.stored.ui.dump()};
}

CommandResult Commands::saveSettings(const nlohmann::json& args) {
  const auto* ui = argument(args, "ui");
  // A value the file could not hold (or read back) is refused like a missing one.
  if (ui == nullptr || !within_settings_limits(*ui)) return refusedArgument("save_settings", "ui");
  {
    // The mutex guards both fields as one change and is released before save_settings_file gets
    // the state.
    const std::lock_guard lock(state_.mutex);
    state_.stored.ui = *ui;
    state_.keepFile = false;  // the user's own choice replaces a refused file
  }
  save_settings_file(state_);
  return {true, "null"};
}

void Commands::analyze(const nlohmann::json& args, CommandReply reply) {
  const auto* given = argument(args, "path");
  const auto path =
      given != nullptr && given->is_string() ? path_from_page(given->get<std::string>()) : std::nullopt;
  if (!path) {
    reply(refusedArgument("analyze", "path"));
    return;
  }
  // The task owns its path and callback, since `args` belongs to the caller and may be gone when a
  // worker starts.
  pool_.submit([path = *path, reply = std::move(reply)](std::stop_token stop) {
    CommandResult result;
    try {
      const auto outcome = analyze_file(path, stop);
      if (stop.stop_requested()) return;  // the program is ending: nobody waits for the answer
      result = outcome.report ? CommandResult{true, to_json(*outcome.report)} : CommandResult{false, outcome.error};
    } catch (const std::exception& fault) {
      result = {false, fault.what()};
    } catch (...) {
      result = {false, "Interner Fehler bei der Messung"};
    }
    // Outside the try block, so an exception thrown by the callback itself cannot lead to a second
    // reply.
    reply(std::move(result));
  });
}

}  // namespace pondrel
