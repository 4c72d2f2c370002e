/*
 * Sets up and tears down a tracker instance, stores its state in the host's chunk and hands out
 * copies of it. The constructor prepares the instance before entering it in the process registry;
 * the destructor takes it out before ending the team worker. SerializeState and UnserializeState
 * must handle the same fields in the same order. The log, names and times sit behind stateLock and
 * leave through the snapshot getters as copies, with logRevision sparing a reader the copy of an
 * unchanged log.
 */
#include "Chronalt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Clock.h"
#include "Files.h"
#include "Registry.h"
#include "Translations.h"
#include "platform/RandomSource.h"

#include "CText.h"

using chronalt::ParamKind;

iplug::Config Chronalt::MakeConfig()
{
  iplug::Config c;
  c.nParams = chronalt::kNumParams;
  c.nPresets = 1;
  c.channelIO = "1-1 1-2 2-2";
  c.pluginName = "KV Chronalt";
  c.productName = "KV Chronalt";
  c.mfrName = "Kelvara Audio";
  // kVersionText in the header is a separate constant, so both must be raised together.
  c.vendorVersion = iplug::PackVersion(1, 3, 0);
  c.uniqueID = iplug::FourCC("Chrn");
  c.mfrID = iplug::FourCC("Kelv");
  c.latency = 0;
  c.plugType = iplug::EPlugType::Effect;
  c.stateChunks = true;
  c.hasUI = true;
  c.editorWidth = kEditorWidth;
  c.editorHeight = kEditorHeight;
  c.hostResize = false;
  c.minWidth = c.maxWidth = kEditorWidth;
  c.minHeight = c.maxHeight = kEditorHeight;
  c.vst3Category = "Fx|Tools";
  c.clapID = "com.kelvara-audio.chronalt";
  c.clapFeatures = {"audio-effect", "utility"};
  c.clapDescription = "Counts the time worked on a project and keeps it as a work log";
  return c;
}

namespace {

// USER is tried before USERNAME; an unset or empty variable is passed over.
std::string UserNameFromEnvironment()
{
  for (const char* name : {"USER", "USERNAME"}) {
    const char* value = std::getenv(name);
    if (value && value[0]) return value;
  }
  return "Me";
}

}  // namespace

Chronalt::Chronalt(const iplug::InstanceInfo& info) : Plugin(info, MakeConfig())
{
  DeclareParams();
  lastAlbumFolder = chronalt::ReadLastAlbumFolder(chronalt::GetSettingsFolder());
  chronalt::LoadLanguageSetting(chronalt::LanguageFilePath());
  instanceId = chronalt::FormatC("%08x", kv::platform::RandomU32());
  workLog.idPrefix = instanceId;
  userName = UserNameFromEnvironment();
  display.versionText = kVersionText;
  SetEditorSize(kEditorWidth, kEditorHeight, 1.0f);
  countFrom = chronalt::SteadySeconds();
  // Added last, so code reaching the instance through the registry finds its parameters, id and
  // user name set.
  chronalt::ProcessRegistry().Add(this);
}

Chronalt::~Chronalt()
{
  chronalt::ProcessRegistry().Remove(this);
  // A team-file job stops waiting for the lock at once and ends within one file operation.
  teamStop.store(true);
  // The join runs with teamJobLock held, so the worker must never take that lock. Destroying
  // teamWorker while still joinable would terminate the process.
  std::lock_guard lock(teamJobLock);
  if (teamWorker.joinable()) teamWorker.join();
}

void Chronalt::DeclareParams()
{
  const int flags = iplug::IParam::kFlagCannotAutomate;
  for (int i = 0; i < chronalt::kNumParams; ++i) {
    // Row i of the table describes parameter i, so moving a row changes which parameter an index
    // means.
    const chronalt::ParamSpec& p = chronalt::kParamTable[size_t(i)];
    iplug::IParam* param = GetParam(i);
    switch (p.kind) {
      case ParamKind::Switch:
        param->InitBool(p.name, p.defaultValue >= 0.5, p.label, flags, "", p.texts[0], p.texts[1]);
        break;
      case ParamKind::List: {
        // Null slots in texts are left out, and the default is an index into the shortened list.
        std::vector<std::string> texts;
        for (const char* t : p.texts)
          if (t) texts.emplace_back(t);
        param->InitEnum(p.name, int(p.defaultValue), texts, flags);
        break;
      }
      case ParamKind::Integer:
        param->InitInt(p.name, int(p.defaultValue), int(p.minimum), int(p.maximum), p.label, flags);
        break;
      case ParamKind::Number:
        param->InitDouble(p.name, p.defaultValue, p.minimum, p.maximum, p.step, p.label, flags);
        break;
    }
  }
}

// ---- State chunk ---------------------------------------------------------------------------------------------------

namespace {

// UnserializeState refuses any other number, so raising it shuts out earlier projects unless their
// layout is handled there.
constexpr int32_t kStateVersion = 1;

// The count is the string's length up to its first zero byte.
void PutText(iplug::IByteChunk& chunk, const std::string& text) { chunk.PutStr(std::string(text.c_str())); }

}  // namespace

bool Chronalt::SerializeState(iplug::IByteChunk& chunk) const
{
  // The guarded fields are copied first, so stateLock is not held while the chunk is written.
  double carried;
  std::string name, logText, user, team, logo;
  {
    std::lock_guard lock(stateLock);
    carried = carriedSeconds;
    name = projectName;
    logText = workLog.Serialize();
    user = userName;
    team = teamFilePath;
    logo = logoPath;
  }
  chunk.Put(&kStateVersion);
  chunk.Put(&carried);
  PutText(chunk, name);
  const int32_t earnings = showEarnings.load() ? 1 : 0;
  chunk.Put(&earnings);
  PutText(chunk, logText);
  PutText(chunk, user);
  PutText(chunk, team);
  PutText(chunk, logo);
  const int32_t custom = customName.load() ? 1 : 0;
  chunk.Put(&custom);
  SerializeEditorSize(chunk);
  if (!SerializeParams(chunk)) return false;
  // The link comes after the parameters, so a chunk that ends there still loads, as an unlinked
  // song.
  PutText(chunk, chronalt::AlbumLink::Serialize(album));
  return true;
}

int Chronalt::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  // The instance is not changed before the last "return -1", so a refused chunk leaves the running
  // state as it was.
  int32_t version = 0;
  int pos = chunk.Get(&version, startPos);
  if (pos < 0 || version != kStateVersion) return -1;

  double carried = 0.0;
  std::string name, logText, user, team, logo;
  int32_t earnings = 0, custom = 0;
  // Each read yields the position of the next field; once one turns negative the rest are skipped
  // and a single check refuses the chunk.
  pos = chunk.Get(&carried, pos);
  if (pos >= 0) pos = chunk.GetStr(name, pos);
  if (pos >= 0) pos = chunk.Get(&earnings, pos);
  if (pos >= 0) pos = chunk.GetStr(logText, pos);
  if (pos >= 0) pos = chunk.GetStr(user, pos);
  if (pos >= 0) pos = chunk.GetStr(team, pos);
  if (pos >= 0) pos = chunk.GetStr(logo, pos);
  if (pos >= 0) pos = chunk.Get(&custom, pos);
  int32_t width = 0, height = 0;
  float scale = 0.0f;
  if (pos >= 0) pos = chunk.Get(&width, pos);
  if (pos >= 0) pos = chunk.Get(&height, pos);
  if (pos >= 0) pos = chunk.Get(&scale, pos);
  if (pos < 0) return -1;
  // The texts are saved as C strings: each is read as it will be saved again (the log's parser drops zero bytes).
  for (std::string* text : {&name, &user, &team, &logo}) text->resize(std::strlen(text->c_str()));

  if (GetEditor()) {
    // An open editor is not resized from here: the scale waits for the idle tick, and one outside
    // 0.75 to 2 is ignored.
    if (std::isfinite(scale) && scale >= 0.75f && scale <= 2.0f) pendingScale.store(scale);
  } else if (std::isfinite(scale) && scale > 0.0f) {
    // The next editor opens at this size: only the view's own sizes, at a scale the open editor allows too.
    const bool viewSize = (width == kEditorWidth && height == kEditorHeight) || (width == kCompactWidth && height == kCompactHeight);
    // A stored 500 by 300 at scale 3 becomes 840 by 468 at scale 2.
    SetEditorSize(viewSize ? width : kEditorWidth, viewSize ? height : kEditorHeight, std::clamp(scale, 0.75f, 2.0f));
  }
  if (!chronalt::IsPlausibleSpan(carried)) carried = 0.0;

  // Parsing the log and reading the logo file come before stateLock is taken, so other threads do
  // not wait for them.
  chronalt::WorkLog parsed;
  parsed.Parse(logText);
  // The logo is read again from its file; one that cannot be read is dropped, its path kept.
  chronalt::LogoImage storedLogo;
  if (!logo.empty()) chronalt::LoadLogoImage(logo, storedLogo);
  {
    std::lock_guard lock(stateLock);
    // Only the entries move over, so workLog.idPrefix stays this instance's own id. The open
    // entry's id belonged to the replaced log and is cleared.
    workLog.entries = std::move(parsed.entries);
    workLog.openEntryId.clear();
    // Makes the next CopyWorkLogIfChanged hand out the loaded log.
    ++logRevision;
    carriedSeconds = carried;
    sessionSeconds = 0.0;
    lastReportedSeconds = LiveSeconds(chronalt::SteadySeconds());
    projectName = name;
    // A chunk without a user name keeps the current one.
    if (!user.empty()) userName = user;
    // Only a path chosen here may be made anew; the same path handed back by the host stays the user's choice.
    teamFileChosen = teamFileChosen && team == teamFilePath;
    teamFilePath = team;
    if (!logo.empty()) {
      logoPath = logo;
      // The local string "logo" hides the member image, hence "this->".
      this->logo = std::move(storedLogo);
    }
  }
  showEarnings.store(earnings != 0);
  customName.store(custom != 0);
  teamSyncDue.store(true);

  const int afterParams = UnserializeParams(chunk, pos);
  std::string link;
  // When the parameters cannot be read, the link's position is unknown: the whole chunk counts as
  // consumed and the song ends up unlinked.
  int end = afterParams < 0 ? chunk.Size() : afterParams;
  if (afterParams >= 0 && afterParams < chunk.Size()) {
    const int afterLink = chunk.GetStr(link, afterParams);
    if (afterLink >= 0) end = afterLink;
    else link.clear();
  }
  // The link is saved as a C string: read it as it will be saved, or a link cut at a zero byte would get a new
  // random song key at every load and the project would never save the same twice.
  link.resize(std::strlen(link.c_str()));
  chronalt::AlbumLink::Parse(album, link);
  albumLastSync.store(-1.0);
  return end;
}

// ---- Snapshots -----------------------------------------------------------------------------------------------------

chronalt::WorkLog Chronalt::CopyWorkLog() const
{
  std::lock_guard lock(stateLock);
  return workLog;
}

bool Chronalt::CopyWorkLogIfChanged(uint64_t& revision, chronalt::WorkLog& into) const
{
  std::lock_guard lock(stateLock);
  // The caller's revision is the copied logRevision plus one. Starting at 0 with logRevision 0,
  // the first call copies and sets 1; the next finds 1 equal to 1 and returns false until the log
  // changes.
  if (revision == logRevision + 1) return false;
  into = workLog;
  revision = logRevision + 1;  // 0 stands for no copy yet
  return true;
}

// Returned by value, because a state load may replace the string as soon as the lock is released.
std::string Chronalt::ProjectName() const
{
  std::lock_guard lock(stateLock);
  return projectName;
}

std::string Chronalt::UserName() const
{
  std::lock_guard lock(stateLock);
  return userName;
}

std::string Chronalt::TeamFilePath() const
{
  std::lock_guard lock(stateLock);
  return teamFilePath;
}

std::string Chronalt::TeamStatus() const
{
  std::lock_guard lock(stateLock);
  return teamStatus;
}

bool Chronalt::TeamSyncFailed() const
{
  std::lock_guard lock(stateLock);
  return teamSyncFailed;
}

std::string Chronalt::LogoPath() const
{
  std::lock_guard lock(stateLock);
  return logoPath;
}

double Chronalt::CarriedSeconds() const
{
  std::lock_guard lock(stateLock);
  return carriedSeconds;
}

// A state load sets this to 0, while CarriedSeconds takes the saved value.
double Chronalt::SessionSeconds() const
{
  std::lock_guard lock(stateLock);
  return sessionSeconds;
}

void Chronalt::ShowStatus(const char* message)
{
  // Only the pointer is kept, so the message must outlive its display, as a string literal does.
  statusText = message;
  statusUntil = chronalt::SteadySeconds() + 4.0;
}

void Chronalt::SetLanguage(int choice)
{
  // Saved to the file the constructor reads, so instances created later start with this choice;
  // ApplyView then updates an open editor.
  chronalt::SaveLanguageSetting(choice, chronalt::LanguageFilePath());
  ApplyView();
}
