// The entry of every standalone program; add_kv_plugin(... FORMATS APP) compiles it with the program's identity.
#include "StandaloneApp.h"

int main(int argc, char** argv)
{
  const iplug::AppIdentity identity{KV_APP_DISPLAY_NAME, KV_APP_WORD,
                                    KV_APP_ANALYSER ? iplug::AppVariant::Analyser : iplug::AppVariant::MixComparison,
                                    KV_APP_FILE, KV_APP_VERSION};
  return iplug::RunStandaloneApp(identity, argc, argv);
}
