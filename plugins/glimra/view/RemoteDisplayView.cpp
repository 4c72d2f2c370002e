/*
 * Gathers the remote display server's state and the computer's address, and turns the resulting
 * URL into a QR code. RefreshRemoteDisplay runs both steps and leaves the results in the view's
 * state.
 */
#include "RemoteDisplayView.h"

#include <chrono>
#include <qrcodegen/qrcodegen.hpp>

#include "AnalyzerView.h"
#include "SpectrumAnalyzer.h"

RemoteDisplayAddress CollectRemoteDisplayStatus(const SpectrumAnalyzer& plugin)
{
  RemoteDisplayAddress status;
  const RemoteDisplayServer* server = plugin.RemoteServer();
  // Without a server the default values stand and no address is looked up.
  if (!server) return status;
  status.port = server->BoundPort();
  status.running = status.port != 0;
  status.displays = server->DisplayCount();
  status.error = server->LastError();
  // The lookup opens a socket: at most every 5 s, for every instance of the process together (UI thread only).
  static std::string address;
  static std::chrono::steady_clock::time_point refreshed;
  // Forces the first lookup, since refreshed holds no real time before it.
  static bool looked = false;
  const auto now = std::chrono::steady_clock::now();
  if (!looked || now - refreshed > std::chrono::seconds(5)) {
    address = LocalIPv4Address();
    refreshed = now;
    looked = true;
  }
  status.address = address;
  static const std::string hostName = LocalHostName();
  status.hostName = hostName;
  return status;
}

void EncodeQrCode(const std::string& text, int& size, std::vector<uint8_t>& modules)
{
  // Cleared first, so empty text leaves no earlier code behind.
  size = 0;
  modules.clear();
  if (text.empty()) return;
  try {
    const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
    size = code.getSize();
    modules.assign(size_t(size) * size_t(size), 0);
    // Stored row by row: the module at (x, y) is at x + y * size, with 1 for dark.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) modules[size_t(x + y * size)] = code.getModule(x, y) ? 1 : 0;
  } catch (const std::exception&) {
    // Too long for any version: the page shows no code.
    size = 0;
    modules.clear();
  }
}

void AnalyzerView::RefreshRemoteDisplay()
{
  RemoteDisplayAddress status = CollectRemoteDisplayStatus(plugin);
  // Also set when the server is not running but has left an error.
  status.shown = status.running || !status.error.empty();
  state.remote = status;
  const std::string url = status.Url();
  // qrText is the text last encoded, so an unchanged URL is not encoded again.
  if (url != qrText) {
    qrText = url;
    EncodeQrCode(url, state.qrSize, state.qrModules);
  }
}
