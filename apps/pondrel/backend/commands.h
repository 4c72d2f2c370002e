#pragma once
// The back end's commands as the front end invokes them: analyze, load_settings, save_settings.
// The shell and the tests call this directly; values cross as JSON text.

#include "settings.h"
#include "worker_pool.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace pondrel {

struct CommandResult {
  bool ok = false;
  std::string value;  // JSON text of the result when ok, else the error text
};

using CommandReply = std::function<void(CommandResult)>;

class Commands {
public:
  Commands(settings::State& state, WorkerPool& pool) : state_(state), pool_(pool) {}

  // Dispatches by exact name. `reply` is called exactly once: before this returns for the settings commands
  // and refusals, on a worker thread for analyze; an analysis that the pool abandons never replies.
  void invoke(const std::string& name, const nlohmann::json& args, CommandReply reply);

  CommandResult loadSettings();
  CommandResult saveSettings(const nlohmann::json& args);
  void analyze(const nlohmann::json& args, CommandReply reply);

private:
  settings::State& state_;
  WorkerPool& pool_;
};

}  // namespace pondrel
