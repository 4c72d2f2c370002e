#pragma once
// A product's document factory record and the binding of one plug-in instance to a document with roles.
#include <cstdint>

#include "kit/ara/AraDocument.h"

namespace kvara {

enum PlugInRole : uint32_t { kPlaybackRendererRole = 1u << 0, kEditorRendererRole = 1u << 1, kEditorViewRole = 1u << 2 };

struct FactoryRecord {
  int32_t lowestSupportedApiGeneration = 0;
  int32_t highestSupportedApiGeneration = 0;
  const char* factoryId = "";
  const char* plugInName = "";
  const char* manufacturerName = "";
  const char* informationUrl = "";
  const char* version = "";
  const char* documentArchiveId = "";
  // A new document controller for a host, or nullptr; destroyed with destroyDocumentController.
  DocumentController* (*createDocumentController)(const HostInstance& host) noexcept = nullptr;
  void (*destroyDocumentController)(DocumentController* controller) noexcept = nullptr;
};

// What a binding gives the host: the objects the instance plays each role with (null where not assigned).
struct PlugInInstance {
  PlaybackRenderer* playbackRenderer = nullptr;
  EditorView* editorView = nullptr;
};

// One instance's binding. Created unbound; Bind makes the role objects, the destructor destroys them again.
class PlugInExtension {
public:
  PlugInExtension() = default;
  ~PlugInExtension();
  PlugInExtension(const PlugInExtension&) = delete;
  PlugInExtension& operator=(const PlugInExtension&) = delete;

  // Binds once; a second call, or roles assigned that are not known, gives nullptr.
  const PlugInInstance* Bind(DocumentController* controller, uint32_t knownRoles, uint32_t assignedRoles) noexcept;
  DocumentController* GetDocumentController() const { return mController; }
  PlaybackRenderer* GetPlaybackRenderer() const { return mInstance.playbackRenderer; }
  EditorView* GetEditorView() const { return mInstance.editorView; }

private:
  DocumentController* mController = nullptr;
  PlugInInstance mInstance;
};

}  // namespace kvara
