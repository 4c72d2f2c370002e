/*
 * Gives the host one factory record, built on the first call and kept for the life of the module,
 * whose callbacks create and delete document controllers; a constructor that throws yields null,
 * because exceptions must not reach the host.
 */
#include "DocumentModel.h"

namespace brakkor {

namespace {
kvara::DocumentController* CreateController(const kvara::HostInstance& host) noexcept
{
  try {
    return new BrakkorDocumentController(host);
  } catch (...) {
    return nullptr;
  }
}

void DestroyController(kvara::DocumentController* controller) noexcept { delete controller; }
}  // namespace

const kvara::FactoryRecord& BrakkorFactory()
{
  static const kvara::FactoryRecord record = {
      3,
      5,
      "com.kelvara-audio.brakkor.arafactory",
      "KV Brakkor",
      "Kelvara Audio",
      "https://kelvara-audio.com",
      "1.0.2",
      "com.kelvara-audio.brakkor.aradocumentarchive.1",
      CreateController,
      DestroyController,
  };
  return record;
}

}  // namespace brakkor
