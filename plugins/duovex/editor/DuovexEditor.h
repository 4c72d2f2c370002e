#pragma once
// The editor's creation: the plug-in installs these once; the kit calls them each time the editor opens.
class KVDuovex;

namespace kelvara::ui {

void InstallEditor(KVDuovex& plugin);

}  // namespace kelvara::ui
