#include "commands.h"

#include "analyze_file.h"

#include <exception>

namespace pondrel {

namespace {

CommandResult refusedArgument(const char* command, const char* argument) {
  return {false, std::string("Befehl ") + command + ": Argument \"" + argument + "\" fehlt oder ist ungültig"};
}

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
  if (ui == nullptr) return refusedArgument("save_settings", "ui");
  {
    const std::lock_guard lock(state_.mutex);
    state_.stored.ui = *ui;
  }
  save_settings_file(state_);
  return {true, "null"};
}

void Commands::analyze(const nlohmann::json& args, CommandReply reply) {
  const auto* path = argument(args, "path");
  if (path == nullptr || !path->is_string()) {
    reply(refusedArgument("analyze", "path"));
    return;
  }
  pool_.submit([path = path->get<std::string>(), reply = std::move(reply)] {
    CommandResult result;
    try {
      const auto outcome = analyze_file(path);
      result = outcome.report ? CommandResult{true, to_json(*outcome.report)} : CommandResult{false, outcome.error};
    } catch (const std::exception& fault) {
      result = {false, fault.what()};
    } catch (...) {
      result = {false, "Interner Fehler bei der Messung"};
    }
    reply(std::move(result));
  });
}

}  // namespace pondrel
