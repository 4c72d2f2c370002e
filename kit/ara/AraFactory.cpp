/*
 * Ties one plug-in instance to a document controller: Bind makes the role objects through it and
 * the destructor gives them back to it, so the controller must outlive the binding.
 */
#include "kit/ara/AraFactory.h"

namespace kvara {

PlugInExtension::~PlugInExtension()
{
  if (!mController) return;
  if (mInstance.playbackRenderer) mController->DestroyPlaybackRenderer(mInstance.playbackRenderer);
  if (mInstance.editorView) mController->DestroyEditorView(mInstance.editorView);
}

const PlugInInstance* PlugInExtension::Bind(DocumentController* controller, uint32_t knownRoles,
                                            uint32_t assignedRoles) noexcept
{
  // Known roles 1 with assigned roles 5 leave bit 4 over, so the binding is refused before
  // anything is stored.
  if (mController || !controller || (assignedRoles & ~knownRoles) != 0) return nullptr;
  mController = controller;
  if (assignedRoles & kPlaybackRendererRole) mInstance.playbackRenderer = controller->CreatePlaybackRenderer();
  if (assignedRoles & kEditorViewRole) mInstance.editorView = controller->CreateEditorView();
  return &mInstance;
}

}  // namespace kvara
